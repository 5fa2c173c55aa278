// What the preference and folder commands do, in process, with a stand-in picker.

#include "preferences/preference_changes.hpp"

#include "case_names.hpp"
#include "preferences/locations_file.hpp"
#include "preferences/settings_file.hpp"
#include "preferences_fixture.hpp"

namespace hub::preferences::testing {
namespace {

using records::Location;

// A location paired with the picker title it must ask with.
struct TitleCase : hub::testing::NamedCase {
    Location location;
    std::string title;
};

class PickerTitles : public PreferencesTest, public ::testing::WithParamInterface<TitleCase> {};

// No pick is set, so the picker is cancelled. choose_location then answers the current default
// view, asks exactly once with that location's title, and creates neither settings.json nor
// locations.json.
TEST_P(PickerTitles, CancellingAnswersTheCurrentViewAndWritesNothing) {
    auto view = choose_location(app, GetParam().location);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->locations_are_default);
    EXPECT_EQ(app.titles, std::vector<std::string>{GetParam().title});
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_FALSE(fs::exists(locations_file()));
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, PickerTitles,
    ::testing::Values(TitleCase{"download", Location::Download, "Where should downloads be kept?"},
                      TitleCase{"plugin", Location::Plugin, "Where should plug-ins be installed?"},
                      TitleCase{"content", Location::Content,
                                "Where should content be installed?"}),
    hub::testing::case_name);

TEST_F(PreferencesTest, PickingTheDefaultFolderStillStoresItUntilDefaultsAreRestored) {
    // The picked folder equals the default content folder, yet it is stored as a choice, so
    // locations_are_default turns false.
    app.pick = default_content();
    auto chosen = choose_location(app, Location::Content);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_FALSE(chosen->locations_are_default);
    EXPECT_EQ(chosen->content_dir, default_content());
    EXPECT_EQ(load_settings(app).content_dir, default_content());

    ASSERT_TRUE(set_theme(app, records::Theme::Light));
    // Only restoring the defaults writes nulls back. The theme set in between survives, as the
    // exact file bytes show.
    auto restored = restore_default_locations(app);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->locations_are_default);
    EXPECT_EQ(restored->theme, records::Theme::Light);
    EXPECT_EQ(read_file(settings_file()),
              "{\n  \"theme\": \"light\",\n  \"download_dir\": null,\n  \"plugin_dir\": null,\n  "
              "\"content_dir\": null\n}");
}

TEST_F(PreferencesTest, AFolderThatFailsTheTestIsNotStoredButStaysCreated) {
    write_file(temp / "victim", "keep");
    const auto picked = temp / "picked";
    fs::create_directories(picked);
    // A link at the probe name makes the check refuse the picked folder: nothing is stored and the
    // link's target keeps its text.
    fs::create_symlink(temp / "victim",
                       picked / (".zorva-write-test-" + std::to_string(::getpid())));
    app.pick = picked;
    auto chosen = choose_location(app, Location::Plugin);
    ASSERT_FALSE(chosen);
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_EQ(read_file(temp / "victim"), "keep");

    // "fresh" exists but "fresh/folder" does not; a pick that passes the check leaves the folder
    // it made in place.
    app.pick = temp / "fresh/folder";
    fs::create_directories(temp / "fresh");
    ASSERT_TRUE(choose_location(app, Location::Plugin));
    EXPECT_TRUE(fs::is_directory(temp / "fresh/folder"));
}

TEST_F(PreferencesTest, AFolderWhosePathIsNotUtf8IsRefusedBeforeAnythingIsStored) {
    // The pick is refused before anything is created: neither the folder nor settings.json comes
    // into being.
    app.pick = temp / "caf\xe9";
    auto chosen = choose_location(app, Location::Download);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error().message, "Something went wrong: that folder could not be used");
    EXPECT_FALSE(fs::exists(temp / "caf\xe9"));
    EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(PreferencesTest, AFailedRecordAfterAFolderChangeFailsYetTheFolderIsStored) {
    ASSERT_TRUE(record_locations(app));
    const std::string before = read_file(locations_file());
    fs::remove(locations_file());
    // locations.json becomes a directory that holds the old record, so only the final step of the
    // change can fail.
    write_file(locations_file() / "keep", before);
    app.pick = temp / "plugins";
    auto chosen = choose_location(app, Location::Plugin);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error().message,
              "Something went wrong: could not record the locations: Is a directory (os error 21)");
    // The settings are saved before the locations are recorded, so the plug-in folder stays stored
    // even though the command fails.
    EXPECT_EQ(load_settings(app).plugin_dir, (temp / "plugins").string());
    EXPECT_EQ(read_file(locations_file() / "keep"), before);
}

TEST_F(PreferencesTest, RevealCreatesTheFolderInEffectAndShowsIt) {
    // Revealing the default download folder makes it first; the folder did not exist before.
    ASSERT_TRUE(reveal_location(app, Location::Download));
    EXPECT_TRUE(fs::is_directory(default_download()));
    EXPECT_EQ(app.revealed, std::vector<fs::path>{default_download()});

    // A failing reveal still leaves the content folder created, because creation comes before the
    // reveal.
    app.reveal_error = "no file manager";
    auto shown = reveal_location(app, Location::Content);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().message, "Something went wrong: no file manager");
    EXPECT_TRUE(fs::is_directory(default_content()));

    write_file(temp / "file", "");
    // The plug-in folder now lies below a regular file, so making it fails with ENOTDIR under the
    // "could not open that folder" message.
    ASSERT_TRUE(
        save_settings(app, {records::Theme::System, {}, (temp / "file/vst3").string(), {}}));
    shown = reveal_location(app, Location::Plugin);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().message,
              "Something went wrong: could not open that folder: Not a directory (os error 20)");
    EXPECT_EQ(app.revealed.size(), 2u);

    // An empty APPDATA fails the content reveal while the content folder is being worked out.
    env.set("APPDATA", "");
    shown = reveal_location(app, Location::Content);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().message, "Something went wrong: no APPDATA directory");
}

}  // namespace
}  // namespace hub::preferences::testing
