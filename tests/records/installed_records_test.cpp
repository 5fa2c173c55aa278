// installed.json: stored records, the older single-bundle keys, and whole-file reading.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "records/install_records.hpp"

namespace hub::records {
namespace {

// The record fragment is spliced into a one-record array that already has product_slug, version
// and path. bundles is how many bundles the read must yield, and format is the expected enum name
// when that count is one.
struct LegacyCase : hub::testing::NamedCase {
    const char* record;
    std::size_t bundles;
    const char* format;  // of the one bundle, when there is one
};

class LegacyBundleKeys : public ::testing::TestWithParam<LegacyCase> {};

// A converted bundle takes its path "/p" from the record and its id from bundle_id. Whether the
// legacy keys were converted or dropped, rewriting the record must not emit them again.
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

// A legacy pair converts only when both keys are strings, the kind is not content, and the last
// path segment ends in a lowercase ".vst3" (giving vst3) or ".component" (giving au) after a
// non-empty stem. Either separator splits segments. Trailing separators and "." segments are
// passed over, but a trailing ".." yields no bundle. When an explicit bundles list is present, it
// wins and the legacy pair is ignored.
INSTANTIATE_TEST_SUITE_P(
    Names, LegacyBundleKeys,
    ::testing::Values(
        LegacyCase{"vst3 bundle", R"("bundle_name":"Velmar.vst3","bundle_id":"CN=Z")", 1, "vst3"},
        LegacyCase{"au component", R"("bundle_name":"Velmar.component","bundle_id":"CN=Z")", 1,
                   "au"},
        LegacyCase{"extension in capitals", R"("bundle_name":"Velmar.VST3","bundle_id":"CN=Z")", 0,
                   ""},
        LegacyCase{"extension only", R"("bundle_name":".vst3","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{"no extension", R"("bundle_name":"Velmar","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{"backslash path", R"("bundle_name":"VST3\\Velmar.vst3","bundle_id":"CN=Z")", 1,
                   "vst3"},
        LegacyCase{"slash path", R"("bundle_name":"VST3/Velmar.vst3","bundle_id":"CN=Z")", 1,
                   "vst3"},
        LegacyCase{"trailing backslash", R"("bundle_name":"Velmar.vst3\\","bundle_id":"CN=Z")", 1,
                   "vst3"},
        LegacyCase{"trailing dot segment", R"("bundle_name":"Velmar.vst3/.","bundle_id":"CN=Z")", 1,
                   "vst3"},
        LegacyCase{"trailing parent segment",
                   R"("bundle_name":"Velmar.vst3\\..","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{"name without id", R"("bundle_name":"Velmar.vst3")", 0, ""},
        LegacyCase{"id without name", R"("bundle_id":"CN=Z")", 0, ""},
        LegacyCase{"null name and id", R"("bundle_name":null,"bundle_id":null)", 0, ""},
        LegacyCase{"content record",
                   R"("kind":"content","bundle_name":"Velmar.vst3","bundle_id":"CN=Z")", 0, ""},
        LegacyCase{
            "bundles list wins over legacy keys",
            R"("bundles":[{"name":"A.vst3","id":"CN=Z","path":"/p","format":"vst3"}],"bundle_name":"B.component","bundle_id":"CN=Q")",
            1, "vst3"}),
    hub::testing::case_name);

// The converted bundle keeps the full legacy name, directory part included, not just its last
// segment. A record with no kind reads as Plugin.
TEST(InstalledRecords, BundleKeepsTheWholeLegacyName) {
    auto records = parse_installed_records(
        R"([{"product_slug":"velmar","bundle_name":"VST3\\Velmar.vst3","bundle_id":"CN=Z","version":"1","path":"/p"}])");
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[0].bundles[0].name, "VST3\\Velmar.vst3");
    EXPECT_EQ((*records)[0].kind, ItemKind::Plugin);
}

// Here outcome is only a prefix of the expected result, because whole-file errors can carry more
// text after it.
struct ArrayCase : hub::testing::NamedCase {
    const char* text;
    const char* outcome;
};

class StoredArrayForm : public ::testing::TestWithParam<ArrayCase> {};

// rfind(prefix, 0) returns 0 only when the outcome starts with the prefix, so "ok" matches a
// successful read.
TEST_P(StoredArrayForm, FailsAtTheFirstMissingRequiredPosition) {
    auto records = parse_installed_records(GetParam().text);
    const std::string outcome = records ? "ok" : records.error().text();
    EXPECT_EQ(outcome.rfind(GetParam().outcome, 0), 0u) << GetParam().text << " gave " << outcome;
}

// Records may also be stored as positional arrays. Every array shorter than eight elements is
// refused with "invalid length", and exactly eight is accepted. Null is refused both for kind and
// for bundles, though with different texts. A fault in the second record fails the whole file, and
// a repeated key inside a record is refused, unlike in the value tree.
INSTANTIATE_TEST_SUITE_P(
    Lengths, StoredArrayForm,
    ::testing::Values(
        ArrayCase{"empty record array", "[[]]",
                  "invalid length 0, expected struct StoredInstalled with 8 elements"},
        ArrayCase{"one element", R"([["s"]])",
                  "invalid length 6, expected struct StoredInstalled with 8 elements"},
        ArrayCase{"six elements", R"([["s","plugin",[],null,null,[]]])",
                  "invalid length 6, expected struct StoredInstalled with 8 elements"},
        ArrayCase{"seven elements", R"([["s","plugin",[],null,null,[],"1"]])",
                  "invalid length 7, expected struct StoredInstalled with 8 elements"},
        ArrayCase{"eight elements", R"([["s","plugin",[],null,null,[],"1","/p"]])", "ok"},
        ArrayCase{"empty list", "[]", "ok"},
        ArrayCase{"object instead of list", R"({})", "invalid type: map, expected a sequence"},
        ArrayCase{"null kind", R"([{"product_slug":"s","kind":null,"version":"1","path":"/p"}])",
                  "expected value"},
        ArrayCase{"null bundles",
                  R"([{"product_slug":"s","bundles":null,"version":"1","path":"/p"}])",
                  "invalid type: null, expected a sequence"},
        ArrayCase{"unknown kind",
                  R"([{"product_slug":"s","kind":"sample","version":"1","path":"/p"}])",
                  "unknown variant `sample`, expected `plugin` or `content`"},
        ArrayCase{
            "unknown bundle format",
            R"([{"product_slug":"s","bundles":[{"name":"a","id":"i","path":"p","format":"vst"}],"version":"1","path":"/p"}])",
            "unknown variant `vst`, expected `vst3` or `au`"},
        ArrayCase{
            "bundle without path",
            R"([{"product_slug":"s","bundles":[{"name":"a","id":"i","format":"au"}],"version":"1","path":"/p"}])",
            "missing field `path`"},
        ArrayCase{
            "second record without path",
            R"([{"product_slug":"s","version":"1","path":"/p"},{"product_slug":"t","version":"1"}])",
            "missing field `path`"},
        ArrayCase{"duplicate version",
                  R"([{"product_slug":"s","version":"1","version":"2","path":"/p"}])",
                  "duplicate field `version`"}),
    hub::testing::case_name);

// Rewriting emits a fixed key order: product_slug, kind, bundles, files, version, path. Absent
// fields are filled with their defaults (kind plugin, empty bundles), and the unknown "note" key
// is not written. The clone rewrites to the same text as the record it came from.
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
