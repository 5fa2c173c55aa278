// locations.json, in process, against real files.

#include "preferences/locations_file.hpp"

#include "preferences/settings_file.hpp"
#include "preferences_fixture.hpp"
#include "support/storage_syncs.hpp"

namespace hub::preferences::testing {
namespace {

// Exact bytes expected in locations.json: two-space indent, keys in sorted order and a version
// field of 1. Both folders are pasted in unescaped, so callers pass text that is already escaped
// for JSON.
std::string locations_text(const std::string& content, const std::string& plugin) {
    return "{\n  \"content_dir\": \"" + content + "\",\n  \"plugin_dir\": \"" + plugin +
           "\",\n  \"v\": 1\n}";
}

TEST_F(PreferencesTest, LocationsNameTheFoldersInEffectWithSortedKeys) {
    ASSERT_TRUE(record_locations(app));
    EXPECT_EQ(read_file(locations_file()), locations_text(default_content(), default_plugin()));

    // The braces give theme, download, plugin and content in that order, so the plugin folder here
    // is the one with a backslash and quotes.
    ASSERT_TRUE(save_settings(app, {records::Theme::Dark, "/d", "C:\\Plug \"ins\"", "/c"}));
    ASSERT_TRUE(record_locations(app));
    // In the file, backslashes double and quotes gain a backslash: C:\Plug "ins" is written as
    // C:\\Plug \"ins\".
    EXPECT_EQ(read_file(locations_file()), locations_text("/c", "C:\\\\Plug \\\"ins\\\""));
    // After a successful write, only locations.json is left in its folder, with no temporary copy
    // beside it.
    EXPECT_EQ(names_in(locations_file().parent_path()), std::vector<std::string>{"locations.json"});
}

// Only the user's own record is forced to storage before it replaces the old one; locations.json
// is written again from it at every start.
TEST_F(PreferencesTest, OnlySettingsAreForcedToStorage) {
    // storage_syncs counts forced flushes to disk. record_locations adds none, while save_settings
    // adds exactly one.
    int before = hub::testing::storage_syncs();
    ASSERT_TRUE(record_locations(app));
    EXPECT_EQ(hub::testing::storage_syncs() - before, 0);

    before = hub::testing::storage_syncs();
    ASSERT_TRUE(save_settings(app, {records::Theme::Dark, "/d", "/p", "/c"}));
    EXPECT_EQ(hub::testing::storage_syncs() - before, 1);
}

TEST_F(PreferencesTest, LocationsNeedAnAppDataVariableThatIsNotEmpty) {
    // An empty APPDATA is an error, while an unset one has a fallback.
    env.set("APPDATA", "");
    auto recorded = record_locations(app);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().message, "Something went wrong: no application data directory");

    // Unset, the desktop's configuration folder stands in.
    env.set("APPDATA", std::nullopt);
    // With APPDATA unset, locations.json goes into the configuration folder under temp/config, and
    // the content folder it names moves under temp/data.
    ASSERT_TRUE(record_locations(app));
    EXPECT_EQ(read_file(temp / "config/ZORVA Works/locations.json"),
              locations_text((temp / "data/ZORVA Works/Content").string(), default_plugin()));
}

TEST_F(PreferencesTest, LocationsAskTheContentFolderFirst) {
    // The default plug-in folder needs LOCALAPPDATA, so an empty value fails the first record.
    env.set("LOCALAPPDATA", "");
    auto recorded = record_locations(app);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().message, "Something went wrong: no LOCALAPPDATA directory");

    // Once a plug-in folder is stored, the default is no longer looked up and the same empty
    // variable no longer matters.
    ASSERT_TRUE(save_settings(app, {records::Theme::System, {}, "/p", {}}));
    ASSERT_TRUE(record_locations(app));
    EXPECT_EQ(read_file(locations_file()), locations_text(default_content(), "/p"));
}

TEST_F(PreferencesTest, LocationsFolderThatCannotBeCreated) {
    write_file(temp / "file", "");
    // APPDATA names a regular file, so making the folder below it fails with ENOTDIR, and the
    // message names the folder it tried to make.
    env.set("APPDATA", (temp / "file").string());
    auto recorded = record_locations(app);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().message, "Something went wrong: could not create " +
                                            (temp / "file/ZORVA Works").string() +
                                            ": Not a directory (os error 20)");
}

TEST_F(PreferencesTest, AFailedMoveOfLocationsRemovesTheTemporaryCopy) {
    // A directory stands where locations.json should be, so renaming the temporary copy onto it
    // fails with EISDIR. Only that directory remains afterwards; the copy is deleted.
    write_file(locations_file() / "keep", "x");
    auto recorded = record_locations(app);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().message,
              "Something went wrong: could not record the locations: Is a directory (os error 21)");
    EXPECT_EQ(names_in(locations_file().parent_path()), std::vector<std::string>{"locations.json"});
}

TEST_F(PreferencesTest, AFailedWriteOfLocationsKeepsThePreviousFile) {
    ASSERT_TRUE(record_locations(app));
    const std::string before = read_file(locations_file());
    // A non-empty directory at the exact temporary name (locations.json.<pid>.tmp) makes writing
    // the copy fail.
    fs::create_directories(locations_file().parent_path() /
                           ("locations.json." + std::to_string(::getpid()) + ".tmp") / "x");
    // Changing the plug-in folder makes the new record differ from the old one, so unchanged bytes
    // really show the old file was kept.
    ASSERT_TRUE(save_settings(app, {records::Theme::System, {}, "/p", {}}));
    auto recorded = record_locations(app);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().message,
              "Something went wrong: could not record the locations: Is a directory (os error 21)");
    EXPECT_EQ(read_file(locations_file()), before);
}

TEST_F(PreferencesTest, DiscardingTheTemporaryCopyGivesTheMoveError) {
    const auto temp_copy = temp / "locations.json.1.tmp";
    write_file(temp_copy, "{}");
    // EXDEV is the error a rename across filesystems gives. discard_locations_temp deletes the
    // copy and turns that error into the returned message.
    auto error = discard_locations_temp(temp_copy, std::error_code(EXDEV, std::system_category()));
    EXPECT_EQ(error.message,
              "Something went wrong: could not record the locations: Invalid cross-device link (os "
              "error 18)");
    EXPECT_FALSE(fs::exists(temp_copy));
}

}  // namespace
}  // namespace hub::preferences::testing
