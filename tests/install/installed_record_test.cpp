// installed.json on disk: what counts as empty, what is moved aside, what is refused without
// writing, and the exact bytes written.

#include "install/installed_record.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"
#include "install/install_fixture.hpp"
#include "install/previous_files.hpp"
#include "support/storage_syncs.hpp"

namespace hub::install::testing {
namespace {

// One VST3 bundle at /p/<slug>.vst3 with id CN=x; the record's path is the same as the bundle's.
Installed plugin_record(std::string slug, std::string version) {
    const std::string path = "/p/" + slug + ".vst3";
    return {slug, ItemKind::Plugin,   {Bundle{slug + ".vst3", "CN=x", path, BundleFormat::Vst3}},
            {},   std::move(version), path};
}

// Empty when the text parses; otherwise the parser's own error text, used as the expected reason
// in set-aside messages.
std::string parse_text(std::string_view text) {
    auto parsed = records::parse_installed_records(text);
    return parsed ? std::string() : parsed.error().text();
}

// The full message expected when installed.json is moved aside: the reason sits in parentheses,
// followed by where the old file was kept.
std::string set_aside_message(const std::string& reason, const fs::path& kept) {
    return "Something went wrong: The record of what is installed could not be read (" + reason +
           "). The old file has been kept at " + kept.string() +
           " \u2014 nothing on disk was changed, and installing again will rebuild it.";
}

class InstalledRecord : public InstallTest {};

TEST_F(InstalledRecord, MissingFileReadsEmptyAndTheFirstInstallCreatesIt) {
    auto list = read_installed_record(app);
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_TRUE(list->empty());
    // Reading creates the data folder but does not create installed.json itself.
    EXPECT_TRUE(fs::is_directory(app_data()));
    EXPECT_FALSE(fs::exists(record_file()));

    ASSERT_TRUE(record_install(app, plugin_record("echo", "1.0.0")));
    // Two-space indentation, no trailing newline, and the fields in the order slug, kind, bundles,
    // files, version, path.
    EXPECT_EQ(read_file(record_file()),
              "[\n  {\n    \"product_slug\": \"echo\",\n    \"kind\": \"plugin\",\n"
              "    \"bundles\": [\n      {\n        \"name\": \"echo.vst3\",\n"
              "        \"id\": \"CN=x\",\n        \"path\": \"/p/echo.vst3\",\n"
              "        \"format\": \"vst3\"\n      }\n    ],\n    \"files\": [],\n"
              "    \"version\": \"1.0.0\",\n    \"path\": \"/p/echo.vst3\"\n  }\n]");
}

// The only record of what was installed where: its new content reaches storage before it replaces
// the old, once, and nothing more is forced.
TEST_F(InstalledRecord, EachWriteForcesTheNewRecordToStorageOnce) {
    const int before = hub::testing::storage_syncs();
    ASSERT_TRUE(write_installed_record(app, {plugin_record("echo", "1.0.0")}));
    // Exactly one forced write per call.
    EXPECT_EQ(hub::testing::storage_syncs() - before, 1);
}

TEST_F(InstalledRecord, EmptyListIsWrittenAsBracketsAndBackslashesAreDoubled) {
    ASSERT_TRUE(write_installed_record(app, {}));
    EXPECT_EQ(read_file(record_file()), "[]");
    auto list = read_installed_record(app);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());

    Installed content{"lib",   ItemKind::Content, {}, {"C:\\Users\\a\\x.txt"},
                      "1.0.0", "C:\\Users\\a"};
    ASSERT_TRUE(write_installed_record(app, {content}));
    // In the raw string each backslash of the path appears doubled, as JSON escaping requires.
    EXPECT_NE(read_file(record_file()).find(R"("C:\\Users\\a\\x.txt")"), std::string::npos);
}

// A file that exists but cannot be read is refused and left alone: counting it as empty would
// let the next install replace every record it holds.
TEST_F(InstalledRecord, AFolderInPlaceIsRefusedWithoutWriting) {
    // A folder where installed.json should be: the read fails with the OS error, and unlike
    // malformed content it is neither moved aside nor overwritten.
    fs::create_directories(record_file() / "inside");
    auto list = read_installed_record(app);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind, ErrorKind::Internal);
    EXPECT_EQ(list.error().message,
              "Something went wrong: could not read the install record: Is a directory (os error "
              "21)");

    EXPECT_FALSE(record_install(app, plugin_record("echo", "1.0.0")));
    EXPECT_TRUE(fs::is_directory(record_file() / "inside"));
    // No set-aside copy is made for a file that could not be read at all.
    EXPECT_FALSE(fs::exists(unreadable_file()));
}

struct MalformedCase : hub::testing::NamedCase {
    std::string bytes;
    std::string reason;  // empty: the JSON reader's own text for these bytes
};

class MalformedRecord : public InstalledRecord,
                        public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRecord, IsMovedAsideAndRefusedAndTheNextInstallStartsAfresh) {
    const auto& c = GetParam();
    write_file(record_file(), c.bytes);
    // The guard makes sure each case's bytes really fail to parse, so no case passes by accident.
    const std::string reason = c.reason.empty() ? parse_text(c.bytes) : c.reason;
    ASSERT_FALSE(reason.empty());

    auto list = read_installed_record(app);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind, ErrorKind::Internal);
    EXPECT_EQ(list.error().message, set_aside_message(reason, unreadable_file()));
    EXPECT_FALSE(fs::exists(record_file()));
    EXPECT_EQ(read_file(unreadable_file()), c.bytes);

    // The next reader finds nothing; an install writes a record with only its own product.
    ASSERT_TRUE(record_install(app, plugin_record("echo", "1.0.0")));
    auto after = read_installed_record(app);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ((*after)[0].product_slug, "echo");
}

// Three cases take their reason from the parser; not_utf8 is given a fixed reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRecord,
    ::testing::Values(MalformedCase{"truncated", R"([{"product_slug": "echo", "kind": "plu)", ""},
                      MalformedCase{"text_after_the_list", "[] x", ""},
                      MalformedCase{"not_a_list", R"({"product_slug": "echo"})", ""},
                      // Text that is not UTF-8 is as unusable as text that does not parse.
                      MalformedCase{"not_utf8", "[\"\xff\xfe\"]",
                                    "stream did not contain valid UTF-8"}),
    hub::testing::case_name);

// After "[" is set aside, "]" is set aside too and overwrites it, so only the latest malformed
// text is kept.
TEST_F(InstalledRecord, ASecondMalformedFileReplacesTheKeptCopy) {
    write_file(record_file(), "[");
    EXPECT_FALSE(read_installed_record(app));
    write_file(record_file(), "]");
    EXPECT_FALSE(read_installed_record(app));
    EXPECT_EQ(read_file(unreadable_file()), "]");
}

// Only white space may follow the list; "[] x" in the malformed cases is refused.
TEST_F(InstalledRecord, WhiteSpaceAfterTheListIsAccepted) {
    write_file(record_file(), "[] \t\r\n");
    auto list = read_installed_record(app);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

// The older form with bundle_name and bundle_id becomes a record with one bundle; the next write
// stores it in the current form, so bundle_name leaves the file.
TEST_F(InstalledRecord, OlderSingleBundleRecordsAreConvertedAndRewrittenInTheNewForm) {
    write_file(record_file(),
               R"([{"product_slug":"echo","bundle_name":"Echo.vst3","bundle_id":"CN=x",)"
               R"("version":"1.0.0","path":"/p/Echo.vst3"}])");
    auto list = read_installed_record(app);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    ASSERT_EQ((*list)[0].bundles.size(), 1u);
    EXPECT_EQ((*list)[0].bundles[0].name, "Echo.vst3");
    EXPECT_EQ((*list)[0].bundles[0].path, "/p/Echo.vst3");

    ASSERT_TRUE(record_install(app, plugin_record("tone", "2.0.0")));
    const std::string text = read_file(record_file());
    EXPECT_EQ(text.find("bundle_name"), std::string::npos);
    EXPECT_NE(text.find("\"name\": \"Echo.vst3\""), std::string::npos);
}

TEST_F(InstalledRecord, AnInstallKeepsOneRecordOfItsProductAtTheEnd) {
    ASSERT_TRUE(write_installed_record(
        app, {plugin_record("echo", "1.0.0"), plugin_record("tone", "1.0.0"),
              plugin_record("echo", "1.1.0"), plugin_record("drum", "1.0.0")}));
    ASSERT_TRUE(record_install(app, plugin_record("echo", "2.0.0")));
    auto list = read_installed_record(app);
    ASSERT_TRUE(list);
    std::vector<std::string> order;
    for (const auto& r : *list) order.push_back(r.product_slug + "@" + r.version);
    EXPECT_EQ(order, (std::vector<std::string>{"tone@1.0.0", "drum@1.0.0", "echo@2.0.0"}));
}

TEST_F(InstalledRecord, AFailedMoveLeavesTheFileAndNoTemporaryCopy) {
    write_file(record_file(), "[]");
    ASSERT_TRUE(write_installed_record(app, {plugin_record("echo", "1.0.0")}));
    const std::string before = read_file(record_file());
    // A non-empty folder at the target: the move of the temporary copy fails.
    fs::remove(record_file());
    fs::create_directories(record_file() / "x");
    auto written = write_installed_record(app, {});
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().message.starts_with(
        "Something went wrong: could not write the install record: "));
    // No file ending in .tmp may be left in the data folder after the failure.
    for (const auto& entry : fs::directory_iterator(app_data()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

// The files of both lib records are merged, three in all. Paths are compared after normalising:
// backslashes match slashes, and "./" and doubled slashes are ignored. Letter case still counts,
// so A.wav is not found.
TEST(PreviouslyInstalledFiles, TakesTheFilesOfEveryRecordOfTheProduct) {
    std::vector<Installed> list{
        {"lib", ItemKind::Content, {}, {"/c/lib/a.wav", "/c/lib/b.wav"}, "1", "/c/lib"},
        {"other", ItemKind::Content, {}, {"/c/other/x.wav"}, "1", "/c/other"},
        {"lib", ItemKind::Content, {}, {"/c/lib/sub//c.wav"}, "1", "/c/lib"},
    };
    const PathSet files = previously_installed_files(list, "lib");
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files.contains(std::string_view("\\c\\lib\\a.wav")));
    EXPECT_TRUE(files.contains(fs::path("/c/lib/./sub/c.wav")));
    EXPECT_FALSE(files.contains(std::string_view("/c/other/x.wav")));
    EXPECT_FALSE(files.contains(std::string_view("/c/lib/A.wav")));
}

}  // namespace
}  // namespace hub::install::testing
