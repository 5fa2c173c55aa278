// Enumerations read from command argument values: no place is appended.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "records/preference_records.hpp"

namespace hub::records {
namespace {

// Each case pairs a JSON text with what reading it must give: the enum's name when it is accepted,
// or else the exact error text with no line or column.
struct ArgCase : hub::testing::NamedCase {
    const char* value;
    const char* outcome;
};

class ThemeArgument : public ::testing::TestWithParam<ArgCase> {};
class LocationArgument : public ::testing::TestWithParam<ArgCase> {};

// Folds success and failure into one string, so a single EXPECT_EQ checks both the name read and
// the refusal text. The text is first parsed into a value tree, then handed to the reader.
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

// Only two forms are accepted: a plain string, or a map with exactly one key whose value is null.
// Names are case-sensitive, so "LIGHT" is refused. Every other JSON type is refused with "invalid
// type", naming the kind found and its value where it has one. A map key goes through the same
// variant check as a plain string.
INSTANTIATE_TEST_SUITE_P(
    Values, ThemeArgument,
    ::testing::Values(
        ArgCase{"light as text", R"("light")", "light"},
        ArgCase{"light as one key map", R"({"light":null})", "light"},
        ArgCase{"light in capitals", R"("LIGHT")",
                "unknown variant `LIGHT`, expected one of `dark`, `light`, `system`"},
        ArgCase{"positive integer", "1", "invalid type: integer `1`, expected string or map"},
        ArgCase{"negative integer", "-2", "invalid type: integer `-2`, expected string or map"},
        ArgCase{"fraction", "1.5", "invalid type: floating point `1.5`, expected string or map"},
        ArgCase{"null", "null", "invalid type: null, expected string or map"},
        ArgCase{"boolean", "true", "invalid type: boolean `true`, expected string or map"},
        ArgCase{"sequence", "[]", "invalid type: sequence, expected string or map"},
        ArgCase{"map with an integer value", R"({"dark":1})",
                "invalid type: integer `1`, expected unit"},
        ArgCase{"map with a text value", R"({"dark":"x"})",
                "invalid type: string \"x\", expected unit"},
        ArgCase{"unknown variant as key", R"({"darker":null})",
                "unknown variant `darker`, expected one of `dark`, `light`, `system`"},
        ArgCase{"map with two keys", R"({"dark":null,"light":null})",
                "invalid value: map, expected map with a single key"}),
    hub::testing::case_name);

// An empty map fails with the same single-key text as a two-key map. The expected-variant list
// names `download`, `plugin` and `content` in that order.
INSTANTIATE_TEST_SUITE_P(
    Values, LocationArgument,
    ::testing::Values(
        ArgCase{"plugin as text", R"("plugin")", "plugin"},
        ArgCase{"content as one key map", R"({"content":null})", "content"},
        ArgCase{"empty map", "{}", "invalid value: map, expected map with a single key"},
        ArgCase{"integer", "7", "invalid type: integer `7`, expected string or map"},
        ArgCase{"unknown variant", R"("downloads")",
                "unknown variant `downloads`, expected one of `download`, `plugin`, `content`"}),
    hub::testing::case_name);

// When a key repeats, the value tree keeps one member, and it holds the later value. Here "a"
// reads "x" and the object has size 1. Struct reads differ: they refuse a duplicate field.
TEST(ValueTree, RepeatedKeyKeepsTheLaterValue) {
    auto v = parse_value(R"({"a":1,"a":"x"})");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->as_object()->size(), 1u);
    EXPECT_EQ(*v->find("a")->as_string(), "x");
}

}  // namespace
}  // namespace hub::records
