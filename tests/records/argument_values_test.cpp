// Enumerations read from command argument values: no place is appended.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "records/preference_records.hpp"

namespace hub::records {
namespace {

struct ArgCase {
    const char* value;
    const char* outcome;
};

class ThemeArgument : public ::testing::TestWithParam<ArgCase> {};
class LocationArgument : public ::testing::TestWithParam<ArgCase> {};

template <class Read>
std::string outcome_of(Read read, const char* json) {
    auto value = parse_value(json);
    EXPECT_TRUE(value) << json;
    auto v = read(*value);
    return v ? std::string(enum_name(*v)) : v.error().text();
}

TEST_P(ThemeArgument, ReadsOrRefuses) {
    EXPECT_EQ(outcome_of(theme_from_value, GetParam().value), GetParam().outcome);
}
TEST_P(LocationArgument, ReadsOrRefuses) {
    EXPECT_EQ(outcome_of(location_from_value, GetParam().value), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ThemeArgument,
    ::testing::Values(
        ArgCase{R"("light")", "light"}, ArgCase{R"({"light":null})", "light"},
        ArgCase{R"("LIGHT")", "unknown variant `LIGHT`, expected one of `dark`, `light`, `system`"},
        ArgCase{"1", "invalid type: integer `1`, expected string or map"},
        ArgCase{"-2", "invalid type: integer `-2`, expected string or map"},
        ArgCase{"1.5", "invalid type: floating point `1.5`, expected string or map"},
        ArgCase{"null", "invalid type: null, expected string or map"},
        ArgCase{"true", "invalid type: boolean `true`, expected string or map"},
        ArgCase{"[]", "invalid type: sequence, expected string or map"},
        ArgCase{R"({"dark":1})", "invalid type: integer `1`, expected unit"},
        ArgCase{R"({"dark":"x"})", "invalid type: string \"x\", expected unit"},
        ArgCase{R"({"darker":null})",
                "unknown variant `darker`, expected one of `dark`, `light`, `system`"},
        ArgCase{R"({"dark":null,"light":null})",
                "invalid value: map, expected map with a single key"}),
    hub::testing::case_index);

INSTANTIATE_TEST_SUITE_P(
    Values, LocationArgument,
    ::testing::Values(
        ArgCase{R"("plugin")", "plugin"}, ArgCase{R"({"content":null})", "content"},
        ArgCase{"{}", "invalid value: map, expected map with a single key"},
        ArgCase{"7", "invalid type: integer `7`, expected string or map"},
        ArgCase{R"("downloads")",
                "unknown variant `downloads`, expected one of `download`, `plugin`, `content`"}),
    hub::testing::case_index);

TEST(ValueTree, RepeatedKeyKeepsTheLaterValue) {
    auto v = parse_value(R"({"a":1,"a":"x"})");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->as_object()->size(), 1u);
    EXPECT_EQ(*v->find("a")->as_string(), "x");
}

}  // namespace
}  // namespace hub::records
