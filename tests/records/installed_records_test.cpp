// installed.json: stored records, the older single-bundle keys, and whole-file reading.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "records/install_records.hpp"

namespace hub::records {
namespace {

struct LegacyCase {
    const char* record;
    std::size_t bundles;
    const char* format;  // of the one bundle, when there is one
};

class LegacyBundleKeys : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyBundleKeys, ConvertOnlyARecognisedExtension) {
    const std::string text =
        std::string("[{\"product_slug\":\"velmar\",\"version\":\"1\",\"path\":\"/p\",") +
        GetParam().record + "}]";
    auto records = parse_installed_records(text);
    ASSERT_TRUE(records) << records.error().text();
    ASSERT_EQ(records->size(), 1u);
    const auto& rec = records->front();
    ASSERT_EQ(rec.bundles.size(), GetParam().bundles) << GetParam().record;
    if (GetParam().bundles == 1) {
        EXPECT_EQ(enum_name(rec.bundles[0].format), GetParam().format);
        EXPECT_EQ(rec.bundles[0].path, "/p");
        EXPECT_EQ(rec.bundles[0].id, "CN=Z");
    }
    const std::string written = write_installed_json(rec);
    EXPECT_EQ(written.find("bundle_name"), std::string::npos);
    EXPECT_EQ(written.find("bundle_id"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LegacyBundleKeys,
    ::testing::Values(
        LegacyCase{R"("bundle_name":"Velmar.vst3","bundle_id":"CN=Z")", 1, "vst3"},
        LegacyCase{R"("bundle_name":"Velmar.component","bundle_id":"CN=Z")", 1, "au"},
        LegacyCase{R"("bundle_name":"Velmar.VST3","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{R"("bundle_name":".vst3","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{R"("bundle_name":"Velmar","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{R"("bundle_name":"VST3\\Velmar.vst3","bundle_id":"CN=Z")", 1, "vst3"},
        LegacyCase{R"("bundle_name":"VST3/Velmar.vst3","bundle_id":"CN=Z")", 1, "vst3"},
        LegacyCase{R"("bundle_name":"Velmar.vst3\\","bundle_id":"CN=Z")", 1, "vst3"},
        LegacyCase{R"("bundle_name":"Velmar.vst3/.","bundle_id":"CN=Z")", 1, "vst3"},
        LegacyCase{R"("bundle_name":"Velmar.vst3\\..","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{R"("bundle_name":"Velmar.vst3")", 0, ""},
        LegacyCase{R"("bundle_id":"CN=Z")", 0, ""},
        LegacyCase{R"("bundle_name":null,"bundle_id":null)", 0, ""},
        LegacyCase{R"("kind":"content","bundle_name":"Velmar.vst3","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{
            R"("bundles":[{"name":"A.vst3","id":"CN=Z","path":"/p","format":"vst3"}],"bundle_name":"B.component","bundle_id":"CN=Q")",
            1, "vst3"}),
    hub::testing::case_index);

TEST(InstalledRecords, BundleKeepsTheWholeLegacyName) {
    auto records = parse_installed_records(
        R"([{"product_slug":"velmar","bundle_name":"VST3\\Velmar.vst3","bundle_id":"CN=Z","version":"1","path":"/p"}])");
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[0].bundles[0].name, "VST3\\Velmar.vst3");
    EXPECT_EQ((*records)[0].kind, ItemKind::Plugin);
}

struct ArrayCase {
    const char* text;
    const char* outcome;
};

class StoredArrayForm : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(StoredArrayForm, FailsAtTheFirstMissingRequiredPosition) {
    auto records = parse_installed_records(GetParam().text);
    const std::string outcome = records ? "ok" : records.error().text();
    EXPECT_EQ(outcome.rfind(GetParam().outcome, 0), 0u) << GetParam().text << " gave " << outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, StoredArrayForm,
    ::testing::Values(
        ArrayCase{"[[]]", "invalid length 0, expected struct StoredInstalled with 8 elements"},
        ArrayCase{R"([["s"]])",
                  "invalid length 6, expected struct StoredInstalled with 8 elements"},
        ArrayCase{R"([["s","plugin",[],null,null,[]]])",
                  "invalid length 6, expected struct StoredInstalled with 8 elements"},
        ArrayCase{R"([["s","plugin",[],null,null,[],"1"]])",
                  "invalid length 7, expected struct StoredInstalled with 8 elements"},
        ArrayCase{R"([["s","plugin",[],null,null,[],"1","/p"]])", "ok"}, ArrayCase{"[]", "ok"},
        ArrayCase{R"({})", "invalid type: map, expected a sequence"},
        ArrayCase{R"([{"product_slug":"s","kind":null,"version":"1","path":"/p"}])",
                  "expected value"},
        ArrayCase{R"([{"product_slug":"s","bundles":null,"version":"1","path":"/p"}])",
                  "invalid type: null, expected a sequence"},
        ArrayCase{R"([{"product_slug":"s","kind":"sample","version":"1","path":"/p"}])",
                  "unknown variant `sample`, expected `plugin` or `content`"},
        ArrayCase{
            R"([{"product_slug":"s","bundles":[{"name":"a","id":"i","path":"p","format":"vst"}],"version":"1","path":"/p"}])",
            "unknown variant `vst`, expected `vst3` or `au`"},
        ArrayCase{
            R"([{"product_slug":"s","bundles":[{"name":"a","id":"i","format":"au"}],"version":"1","path":"/p"}])",
            "missing field `path`"},
        ArrayCase{
            R"([{"product_slug":"s","version":"1","path":"/p"},{"product_slug":"t","version":"1"}])",
            "missing field `path`"},
        ArrayCase{R"([{"product_slug":"s","version":"1","version":"2","path":"/p"}])",
                  "duplicate field `version`"}),
    hub::testing::case_index);

TEST(InstalledRecords, UnknownKeysAreDroppedOnRewrite) {
    auto records = parse_installed_records(
        R"([{"product_slug":"s","note":{"a":1},"version":"1","path":"/p","files":["/p/a"]}])");
    ASSERT_TRUE(records);
    EXPECT_EQ(
        write_installed_json((*records)[0]),
        R"({"product_slug":"s","kind":"plugin","bundles":[],"files":["/p/a"],"version":"1","path":"/p"})");
    Installed copy = clone_installed((*records)[0]);
    EXPECT_EQ(write_installed_json(copy), write_installed_json((*records)[0]));
}

}  // namespace
}  // namespace hub::records
