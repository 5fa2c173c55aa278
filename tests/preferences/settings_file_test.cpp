// settings.json and the folders in effect, in process, against real files.

#include "preferences/settings_file.hpp"

#include <sys/stat.h>

#include <thread>

#include "case_names.hpp"
#include "preferences/app_folders.hpp"
#include "preferences/folders.hpp"
#include "preferences/preference_changes.hpp"
#include "preferences_fixture.hpp"
#include "records/preference_records.hpp"

namespace hub::preferences::testing {
namespace {

using records::Settings;
using records::Theme;

// Exact bytes of a saved default Settings: pretty layout, fields in this order, every folder null.
constexpr std::string_view DEFAULT_FILE =
    "{\n  \"theme\": \"system\",\n  \"download_dir\": null,\n  \"plugin_dir\": null,\n  "
    "\"content_dir\": null\n}";

// Field-by-field equality of two Settings, used by the load checks.
bool same(const Settings& a, const Settings& b) {
    return a.theme == b.theme && a.download_dir == b.download_dir && a.plugin_dir == b.plugin_dir &&
           a.content_dir == b.content_dir;
}

TEST_F(PreferencesTest, WithoutAFileTheViewShowsTheDefaultsAndOnlyTheAppDataFolderAppears) {
    auto view = settings_view(app);
    ASSERT_TRUE(view) << view.error().message;
    EXPECT_EQ(records::settings_view_response(*view),
              "{\"theme\":\"system\",\"download_dir\":\"" + default_download() +
                  "\",\"plugin_dir\":\"" + default_plugin() + "\",\"content_dir\":\"" +
                  default_content() + "\",\"locations_are_default\":true}");
    // The view creates the app data folder and nothing else: the default download, plug-in and
    // content folders are not made.
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"config"});
    EXPECT_TRUE(fs::is_directory(app_data()));
    EXPECT_FALSE(fs::exists(settings_file()));
}

// Texts that do not read as settings: the defaults stand, the file stays as it is until the
// next save replaces it.
struct UnreadableCase : hub::testing::NamedCase {
    // A settings.json text that must not read as settings.
    std::string text;
};

class UnreadableSettings : public PreferencesTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettings, GiveTheDefaultsAndAreReplacedByTheNextSave) {
    // The unreadable text stays on disk after loading and viewing, until the save below replaces
    // it whole.
    write_file(settings_file(), GetParam().text);
    EXPECT_TRUE(same(load_settings(app), Settings{}));
    auto view = settings_view(app);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->locations_are_default);
    EXPECT_EQ(view->plugin_dir, default_plugin());
    EXPECT_EQ(read_file(settings_file()), GetParam().text);

    ASSERT_TRUE(set_theme(app, Theme::Dark));
    EXPECT_EQ(read_file(settings_file()),
              "{\n  \"theme\": \"dark\",\n  \"download_dir\": null,\n  \"plugin_dir\": null,\n  "
              "\"content_dir\": null\n}");
}

// Parsing is strict: a byte order mark, a duplicate key, text after the value, capitalised or
// non-string themes and a five-element array are all refused.
INSTANTIATE_TEST_SUITE_P(
    Preferences, UnreadableSettings,
    ::testing::Values(
        UnreadableCase{"empty file", std::string()},
        UnreadableCase{"object cut in a string",
                       std::string("{\"theme\": \"dark\", \"plugin_dir\": \"/p")},
        UnreadableCase{"invalid UTF 8 in a folder",
                       std::string("{\"theme\":\"light\",\"plugin_dir\":\"/p\xff\"}")},
        UnreadableCase{"byte order mark", std::string("\xef\xbb\xbf{}")},
        UnreadableCase{"number", std::string("42")},
        UnreadableCase{"text", std::string("\"dark\"")},
        UnreadableCase{"null", std::string("null")},
        UnreadableCase{"theme in capitals",
                       std::string("{\"theme\":\"Dark\",\"plugin_dir\":\"/p\"}")},
        UnreadableCase{"null theme", std::string("{\"theme\":null}")},
        UnreadableCase{"numeric theme", std::string("{\"theme\":3}")},
        UnreadableCase{"duplicate theme", std::string("{\"theme\":\"light\",\"theme\":\"dark\"}")},
        UnreadableCase{"numeric plugin_dir", std::string("{\"plugin_dir\":5}")},
        UnreadableCase{"text after the object", std::string("{} x")},
        UnreadableCase{"array one too long", std::string("[\"light\",null,null,null,null]")},
        UnreadableCase{"extra closing brace", std::string("{\"plugin_dir\":\"/p\"}}")}),
    hub::testing::case_name);

// A settings.json text and the Settings it must read as.
struct ReadableCase : hub::testing::NamedCase {
    std::string text;
    Settings expected;
};

class ReadableSettings : public PreferencesTest,
                         public ::testing::WithParamInterface<ReadableCase> {};

TEST_P(ReadableSettings, ReadWithAbsentKeysAtTheirDefaults) {
    write_file(settings_file(), GetParam().text);
    EXPECT_TRUE(same(load_settings(app), GetParam().expected));
}

// Missing keys take their defaults and unknown keys are ignored. An array gives the fields by
// position, up to four. Trailing white space is allowed, and the theme may be a one-key map.
INSTANTIATE_TEST_SUITE_P(
    Preferences, ReadableSettings,
    ::testing::Values(
        ReadableCase{"empty object", "{}", {}}, ReadableCase{"empty array", "[]", {}},
        ReadableCase{"array with theme only", "[\"light\"]", {Theme::Light, {}, {}, {}}},
        ReadableCase{
            "theme as one key map", "{\"theme\":{\"light\":null}}", {Theme::Light, {}, {}, {}}},
        ReadableCase{
            "plugin folder only", "{\"plugin_dir\":\"/p\"}", {Theme::System, {}, "/p", {}}},
        ReadableCase{"unknown keys and white space after",
                     "{\"theme\":\"dark\",\"content_dir\":null,\"future\":[1]} \r\n\t",
                     {Theme::Dark, {}, {}, {}}},
        ReadableCase{
            "array of four", "[\"dark\",\"/d\",\"/p\",\"/c\"]", {Theme::Dark, "/d", "/p", "/c"}}),
    hub::testing::case_name);

TEST_F(PreferencesTest, OnlyAStoredPluginFolderChangesOnlyThePluginFolder) {
    write_file(settings_file(), "{\"plugin_dir\":\"/somewhere/VST3\"}");
    // An empty LOCALAPPDATA would fail the default plug-in folder; success shows it is not
    // consulted once a folder is stored.
    env.set("LOCALAPPDATA", "");  // never read when a plug-in folder is stored
    auto view = settings_view(app);
    ASSERT_TRUE(view) << view.error().message;
    EXPECT_EQ(view->theme, Theme::System);
    EXPECT_EQ(view->download_dir, default_download());
    EXPECT_EQ(view->plugin_dir, "/somewhere/VST3");
    EXPECT_EQ(view->content_dir, default_content());
    EXPECT_FALSE(view->locations_are_default);
    // The view shows the stored folder but does not create it.
    EXPECT_FALSE(fs::exists("/somewhere/VST3"));
}

TEST_F(PreferencesTest, SaveWritesThePrettyLayoutByteForByteAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(save_settings(app, Settings{}));
    EXPECT_EQ(read_file(settings_file()), DEFAULT_FILE);

    Settings chosen{Theme::Light, "C:\\Users\\Zoë\\\"Dl\"", std::nullopt, "/c/\x01tab\there"};
    ASSERT_TRUE(save_settings(app, chosen));
    EXPECT_EQ(
        read_file(settings_file()),
        "{\n  \"theme\": \"light\",\n  \"download_dir\": \"C:\\\\Users\\\\Zoë\\\\\\\"Dl\\\"\",\n"
        "  \"plugin_dir\": null,\n  \"content_dir\": \"/c/\\u0001tab\\there\"\n}");
    EXPECT_TRUE(same(load_settings(app), chosen));
    // The save leaves no temporary copy in the app data folder.
    EXPECT_EQ(names_in(app_data()), std::vector<std::string>{"settings.json"});
}

TEST_F(PreferencesTest, AFailedMoveRemovesTheTemporaryCopyAndLeavesTheTargetAsItWas) {
    // A folder in the file's place: the move cannot replace it.
    write_file(settings_file() / "keep", "x");
    auto saved = save_settings(app, Settings{Theme::Dark, {}, {}, {}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, ErrorKind::Internal);
    EXPECT_EQ(
        saved.error().message,
        "Something went wrong: could not save your preferences: Is a directory (os error 21)");
    // The temporary copy is removed after the failed move, and the directory's content is
    // untouched.
    EXPECT_EQ(names_in(app_data()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(read_file(settings_file() / "keep"), "x");
}

TEST_F(PreferencesTest, ASettingsPathThatIsNoFileReadsAsTheDefaults) {
    // A directory at the settings path reads as the defaults.
    write_file(settings_file() / "keep", "{\"theme\":\"dark\"}");
    EXPECT_TRUE(same(load_settings(app), Settings{}));
    fs::remove_all(settings_file());
    // A FIFO at the same path also reads as the defaults. The load returns without waiting for a
    // writer, or the test would hang.
    ASSERT_EQ(::mkfifo(settings_file().c_str(), 0600), 0);
    EXPECT_TRUE(same(load_settings(app), Settings{}));
    auto view = settings_view(app);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->locations_are_default);
}

TEST_F(PreferencesTest, AFailedWriteLeavesSettingsUnchanged) {
    ASSERT_TRUE(save_settings(app, Settings{}));
    const auto temp_copy = app_data() / ("settings.json." + std::to_string(::getpid()) + ".tmp");
    // A non-empty directory at the temporary name stops the copy from being written at all.
    fs::create_directories(temp_copy / "blocker");
    auto saved = set_theme(app, Theme::Dark);
    ASSERT_FALSE(saved);
    EXPECT_EQ(
        saved.error().message,
        "Something went wrong: could not save your preferences: Is a directory (os error 21)");
    // The previous file keeps its exact bytes.
    EXPECT_EQ(read_file(settings_file()), DEFAULT_FILE);
}

TEST_F(PreferencesTest, AnAppDataFolderThatCannotBeCreatedFailsTheSaveButNotTheLoad) {
    write_file(temp / "file", "");
    // XDG_CONFIG_HOME names a regular file, so the app data folder below it cannot be made.
    env.set("XDG_CONFIG_HOME", (temp / "file").string());
    auto saved = save_settings(app, Settings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "Something went wrong: could not create " +
                                         (temp / "file/app.zorvaworks.hub").string() +
                                         ": Not a directory (os error 20)");
    // Loading does not need the folder and still gives the defaults.
    EXPECT_TRUE(same(load_settings(app), Settings{}));
}

// An environment variable to set, and either an expected error or a path relative to the temporary
// folder.
struct MissingVariableCase : hub::testing::NamedCase {
    std::string variable;
    std::optional<std::string> value;  // nothing: unset
    std::string expected;              // an error, or the folder in effect after "="
};

class FolderVariables : public PreferencesTest,
                        public ::testing::WithParamInterface<MissingVariableCase> {};

TEST_P(FolderVariables, EmptyIsAnErrorAndUnsetFallsBackToTheLinuxFolder) {
    const auto& c = GetParam();
    env.set(c.variable, c.value);
    auto view = settings_view(app);
    // An expected text that starts with "Something" is an error; any other text is the folder's
    // path below the temporary folder.
    if (c.expected.starts_with("Something")) {
        ASSERT_FALSE(view);
        EXPECT_EQ(view.error().message, c.expected);
        // content_folder and plugin_folder fail with the same message as the whole view.
        EXPECT_EQ(c.variable == "APPDATA" ? content_folder(app).error().message
                                          : plugin_folder(app).error().message,
                  c.expected);
    } else {
        ASSERT_TRUE(view) << view.error().message;
        const std::string expected = (temp / c.expected).string();
        EXPECT_EQ(c.variable == "APPDATA" ? view->content_dir : view->plugin_dir, expected);
    }
}

// Empty means an error; unset means the Linux folder.
INSTANTIATE_TEST_SUITE_P(
    Preferences, FolderVariables,
    ::testing::Values(
        MissingVariableCase{"empty APPDATA", "APPDATA", "",
                            "Something went wrong: no APPDATA directory"},
        MissingVariableCase{"empty LOCALAPPDATA", "LOCALAPPDATA", "",
                            "Something went wrong: no LOCALAPPDATA directory"},
        // Unset, as on Linux: the XDG data folder for content, the Linux hosts' ~/.vst3.
        MissingVariableCase{"unset APPDATA", "APPDATA", std::nullopt, "data/ZORVA Works/Content"},
        MissingVariableCase{"unset LOCALAPPDATA", "LOCALAPPDATA", std::nullopt, "home/.vst3"}),
    hub::testing::case_name);

TEST_F(PreferencesTest, FolderPathsThatAreNotUtf8AreShownWithReplacementCharacters) {
    // Bytes that are not UTF-8 in APPDATA do not fail the view. The shown path carries replacement
    // characters in their place.
    env.set("APPDATA", (temp / "r\xff\xe2\x82").string());
    auto view = settings_view(app);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->content_dir, (temp / "r\xef\xbf\xbd\xef\xbf\xbd/ZORVA Works/Content").string());
}

TEST_F(PreferencesTest, OnlyEnsureStagingFolderCreatesTheDownloadFolder) {
    // staging_folder only works out the path; the folder stays absent until ensure_staging_folder
    // creates it.
    auto staging = staging_folder(app);
    ASSERT_TRUE(staging);
    EXPECT_FALSE(fs::exists(*staging));
    auto ensured = ensure_staging_folder(app);
    ASSERT_TRUE(ensured);
    EXPECT_EQ(*ensured, fs::path(default_download()));
    EXPECT_TRUE(fs::is_directory(*ensured));

    write_file(temp / "file", "");
    // A stored download folder below a regular file makes ensure_staging_folder fail with ENOTDIR.
    ASSERT_TRUE(save_settings(app, Settings{Theme::System, (temp / "file/dl").string(), {}, {}}));
    auto failed = ensure_staging_folder(app);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Something went wrong: could not create " +
                                          (temp / "file/dl").string() +
                                          ": Not a directory (os error 20)");
}

// Savers on many threads at once: every reader meets a whole file, and the last file is whole.
TEST_F(PreferencesTest, ConcurrentSaversNeverLeaveAnUnreadableFile) {
    constexpr int WRITERS = 8;
    constexpr int ROUNDS = 60;
    std::atomic<bool> done{false};
    std::atomic<int> unreadable{0};
    // The reader parses settings.json over and over while the writers run. An empty read is
    // skipped, and any text that does not parse counts as unreadable.
    std::thread reader([&] {
        while (!done.load()) {
            const std::string text = read_file(settings_file());
            if (!text.empty() && !records::parse_settings(text)) ++unreadable;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            // Folder texts of different lengths make any interleaving visible in the file.
            const std::string folder = "/w" + std::to_string(w) + std::string(40 * (w + 1), 'x');
            for (int i = 0; i < ROUNDS; ++i) {
                auto changed = change_settings(
                    app, [&](Settings& s) { (w % 2 ? s.plugin_dir : s.content_dir) = folder; },
                    AfterSave::RecordLocations);
                // A failed change or theme save also counts, so the check covers failures as well
                // as torn files.
                if (!changed) ++unreadable;
                auto themed = set_theme(app, w % 3 ? Theme::Dark : Theme::Light);
                if (!themed) ++unreadable;
            }
        });
    }
    for (auto& t : writers) t.join();
    // done is set only after every writer has joined, so the reader covers the whole run.
    done = true;
    reader.join();
    EXPECT_EQ(unreadable.load(), 0);
    auto last = records::parse_settings(read_file(settings_file()));
    ASSERT_TRUE(last);
    // No change ever resets a folder, so both folders must be set in the last file.
    EXPECT_TRUE(last->plugin_dir && last->content_dir);
    // Neither folder keeps a temporary copy after all the saves.
    EXPECT_EQ(names_in(app_data()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(names_in(locations_file().parent_path()), std::vector<std::string>{"locations.json"});
}

}  // namespace
}  // namespace hub::preferences::testing
