// The preference and folder commands through the headless driver: answers and files byte for byte.

#include <gtest/gtest.h>

#include "case_names.hpp"
#include "support/hub_invoke_runner.hpp"
#include "support/isolated_env.hpp"
#include "support/temp_dir.hpp"

namespace hub::preferences::testing {
namespace {

namespace fs = std::filesystem;
using hub::testing::ChildOptions;
using hub::testing::InvokeRun;
using hub::testing::read_file;
using hub::testing::request;
using hub::testing::run_hub_invoke;
using hub::testing::TempDir;
using hub::testing::write_file;

// Start of the JSON object for an internal error; each test appends its detail and the closing "}
// itself.
constexpr std::string_view INTERNAL = R"({"kind":"internal","message":"Something went wrong: )";

// Runs the headless driver once per command in a separate process. Its environment points every
// folder into this test's temporary folder.
class PreferenceCommands : public ::testing::Test {
  protected:
    // One driver run per command, so that each answer follows the files the previous one left.
    InvokeRun run(std::string_view command, std::string_view args = "{}",
                  std::vector<std::string> driver_args = {}) {
        ChildOptions options;
        options.args = std::move(driver_args);
        // The current env map is copied into every run, so a test can change a variable between
        // commands.
        options.env = env;
        auto result = run_hub_invoke({request(command, args)}, options);
        // The driver exits with 0 even when it rejects a command, so failures show only in the
        // answer line.
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result;
    }

    std::string view(std::string_view theme, const std::string& download, const std::string& plugin,
                     const std::string& content, bool defaults) const {
        // Expected "ok" answer: compact JSON with fields in this order. The folders are pasted in
        // unescaped, so callers pass JSON-escaped text.
        return "ok {\"theme\":\"" + std::string(theme) + "\",\"download_dir\":\"" + download +
               "\",\"plugin_dir\":\"" + plugin + "\",\"content_dir\":\"" + content +
               "\",\"locations_are_default\":" + (defaults ? "true" : "false") + "}";
    }
    std::string settings_text(std::string_view theme, std::string download, std::string plugin,
                              std::string content) const {
        // An empty string means null, so a stored empty folder cannot be expressed here.
        auto value = [](const std::string& v) {
            return v.empty() ? std::string("null") : "\"" + v + "\"";
        };
        return "{\n  \"theme\": \"" + std::string(theme) +
               "\",\n  \"download_dir\": " + value(download) +
               ",\n  \"plugin_dir\": " + value(plugin) + ",\n  \"content_dir\": " + value(content) +
               "\n}";
    }
    // Same bytes as locations.json written in process: keys sorted, with version 1.
    std::string locations_text(const std::string& content, const std::string& plugin) const {
        return "{\n  \"content_dir\": \"" + content + "\",\n  \"plugin_dir\": \"" + plugin +
               "\",\n  \"v\": 1\n}";
    }

    // These paths are where the isolated environment sends the configuration, roaming, local and
    // data folders.
    fs::path settings_file() const { return temp / "config/app.zorvaworks.hub/settings.json"; }
    fs::path locations_file() const { return temp / "roaming/ZORVA Works/locations.json"; }
    std::string download() const { return (temp / "data/app.zorvaworks.hub/staging").string(); }
    std::string plugin() const { return (temp / "local/Programs/Common/VST3").string(); }
    std::string content() const { return (temp / "roaming/ZORVA Works/Content").string(); }

    TempDir temp;
    std::map<std::string, std::optional<std::string>> env =
        hub::testing::isolated_environment(temp.path());
};

TEST_F(PreferenceCommands, EachCommandAnswersTheStoredStateAndWritesItsFiles) {
    // Start-up records the default locations; nothing is chosen yet.
    auto first = run("get_settings");
    // The first run already records the default locations, yet writes no settings.json.
    EXPECT_EQ(first.answer(1), view("system", download(), plugin(), content(), true));
    EXPECT_EQ(first.err, "");
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_EQ(read_file(locations_file()), locations_text(content(), plugin()));

    // Setting the theme it already has still writes settings.json, with every folder null.
    EXPECT_EQ(run("set_theme", R"({"theme":"system"})").answer(1),
              view("system", download(), plugin(), content(), true));
    EXPECT_EQ(read_file(settings_file()), settings_text("system", "", "", ""));

    // The theme may also come as a map with a single key and a null value.
    EXPECT_EQ(run("set_theme", R"({"theme":{"dark":null}})").answer(1),
              view("dark", download(), plugin(), content(), true));
    EXPECT_EQ(read_file(settings_file()), settings_text("dark", "", "", ""));

    const std::string picked = (temp / "My \"Plug-ins\"").string();
    // The same path with its quotes escaped for JSON. The answer and both files carry this form.
    const std::string picked_json = (temp / "My \\\"Plug-ins\\\"").string();
    auto chosen = run("choose_location", R"({"location":"plugin"})", {"--pick", picked});
    EXPECT_EQ(chosen.answer(1), view("dark", download(), picked_json, content(), false));
    EXPECT_EQ(read_file(settings_file()), settings_text("dark", "", picked_json, ""));
    EXPECT_EQ(read_file(locations_file()), locations_text(content(), picked_json));
    // Choosing a folder also creates it.
    EXPECT_TRUE(fs::is_directory(picked));

    // The default folder itself, chosen, still counts as chosen.
    EXPECT_EQ(run("choose_location", R"({"location":{"download":null}})", {"--pick", download()})
                  .answer(1),
              view("dark", download(), picked_json, content(), false));
    // The chosen default download folder is stored, though the view shows the same path.
    // locations.json does not change, since it names only content and plug-ins.
    EXPECT_EQ(read_file(settings_file()), settings_text("dark", download(), picked_json, ""));
    EXPECT_EQ(read_file(locations_file()), locations_text(content(), picked_json));

    // A cancelled pick answers the unchanged view.
    auto cancelled = run("choose_location", R"({"location":"content"})", {"--pick-cancel"});
    EXPECT_EQ(cancelled.answer(1), view("dark", download(), picked_json, content(), false));

    // Restoring the defaults sets every folder back to null and writes locations.json again with
    // the default plug-in folder.
    EXPECT_EQ(run("restore_default_locations").answer(1),
              view("dark", download(), plugin(), content(), true));
    EXPECT_EQ(read_file(settings_file()), settings_text("dark", "", "", ""));
    EXPECT_EQ(read_file(locations_file()), locations_text(content(), plugin()));

    auto revealed = run("reveal_location", R"({"location":"content"})");
    // A reveal answers null; the revealed folder appears as an extra output line, and the folder
    // is created first.
    EXPECT_EQ(revealed.answer(1), "ok null");
    EXPECT_EQ(revealed.other_lines(),
              std::vector<std::string>{"{\"revealed\":\"" + content() + "\"}"});
    EXPECT_TRUE(fs::is_directory(content()));
}

// One refused argument: the command, its JSON arguments and the exact rejection text.
struct RefusalCase : hub::testing::NamedCase {
    std::string command;
    std::string args;
    std::string text;
};

class RefusedArguments : public PreferenceCommands,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedArguments, AreRefusedWithPlainTextBeforeAnyFileIsTouched) {
    // A light theme is stored beforehand and a pick is offered, so any write or folder creation
    // would show.
    write_file(settings_file(), "{\"theme\":\"light\"}");
    auto refused = run(GetParam().command, GetParam().args, {"--pick", (temp / "never").string()});
    // An argument refusal is a plain JSON string, not the internal error object.
    EXPECT_EQ(refused.answer(1), "reject \"" + GetParam().text + "\"");
    EXPECT_EQ(read_file(settings_file()), "{\"theme\":\"light\"}");
    // The pick folder was never created, so arguments are checked before the picker runs.
    EXPECT_FALSE(fs::exists(temp / "never"));
}

// Covers a missing key, names in capitals (keys and values are case sensitive), wrong types, maps
// with zero or two keys, and a non-null value inside a one-key map.
INSTANTIATE_TEST_SUITE_P(
    Preferences, RefusedArguments,
    ::testing::Values(
        RefusalCase{"set_theme without theme", "set_theme", "{}",
                    "invalid args `theme` for command `set_theme`: command set_theme missing "
                    "required key theme"},
        RefusalCase{"set_theme in capitals", "set_theme", R"({"theme":"Dark"})",
                    "invalid args `theme` for command `set_theme`: unknown variant `Dark`, "
                    "expected one of `dark`, `light`, `system`"},
        RefusalCase{"set_theme numeric", "set_theme", R"({"theme":1})",
                    "invalid args `theme` for command `set_theme`: invalid type: integer `1`, "
                    "expected string or map"},
        RefusalCase{"set_theme empty map", "set_theme", R"({"theme":{}})",
                    "invalid args `theme` for command `set_theme`: invalid value: map, expected "
                    "map with a single key"},
        RefusalCase{"set_theme map with a value", "set_theme", R"({"theme":{"light":1}})",
                    "invalid args `theme` for command `set_theme`: invalid type: integer `1`, "
                    "expected unit"},
        RefusalCase{"choose_location null", "choose_location", R"({"location":null})",
                    "invalid args `location` for command `choose_location`: invalid type: null, "
                    "expected string or map"},
        RefusalCase{"choose_location two keys", "choose_location",
                    R"({"location":{"plugin":null,"content":null}})",
                    "invalid args `location` for command `choose_location`: invalid value: map, "
                    "expected map with a single key"},
        RefusalCase{"choose_location key in capitals", "choose_location",
                    R"({"Location":"plugin"})",
                    "invalid args `location` for command `choose_location`: command "
                    "choose_location missing required key location"},
        RefusalCase{"reveal_location unknown", "reveal_location", R"({"location":"downloads"})",
                    "invalid args `location` for command `reveal_location`: unknown variant "
                    "`downloads`, expected one of `download`, `plugin`, `content`"},
        RefusalCase{"reveal_location sequence", "reveal_location", R"({"location":["plugin"]})",
                    "invalid args `location` for command `reveal_location`: invalid type: "
                    "sequence, expected string or map"}),
    hub::testing::case_name);

// A refused pick and the detail it must be refused with.
struct PickCase : hub::testing::NamedCase {
    std::string pick;  // "@" stands for the temporary folder
    std::string detail;
};

class RefusedPicks : public PreferenceCommands, public ::testing::WithParamInterface<PickCase> {};

TEST_P(RefusedPicks, StoreNothing) {
    write_file(temp / "file", "");
    auto at = [&](std::string s) {
        // The first "@" becomes the temporary folder, in the pick and in the expected detail
        // alike.
        if (auto p = s.find('@'); p != std::string::npos) s.replace(p, 1, temp.path().string());
        return s;
    };
    const std::string pick = at(GetParam().pick);
    auto refused = run("choose_location", R"({"location":"download"})", {"--pick", pick});
    // These refusals come back as the internal error object, unlike argument refusals.
    EXPECT_EQ(refused.answer(1), "reject " + std::string(INTERNAL) + at(GetParam().detail) + "\"}");
    EXPECT_FALSE(fs::exists(settings_file()));
}

// Only the relative and non-UTF-8 cases share the generic message; the others name the path and
// the OS error.
INSTANTIATE_TEST_SUITE_P(
    Preferences, RefusedPicks,
    ::testing::Values(PickCase{"relative", "relative", "that folder could not be used"},
                      PickCase{"not in UTF 8", "@/caf\xe9", "that folder could not be used"},
                      PickCase{"below a file", "@/file/sub",
                               "@/file/sub cannot be used: Not a directory (os error 20)"},
                      PickCase{"proc", "/proc",
                               "/proc is not writable: No such file or directory (os error 2)"}),
    hub::testing::case_name);

TEST_F(PreferenceCommands, EmptyFolderVariablesFailTheViewAndOnlyWarnAtStartUp) {
    // With APPDATA empty, start-up only prints a warning and the driver still answers;
    // get_settings then rejects the request.
    env["APPDATA"] = "";
    auto run_empty = run("get_settings");
    EXPECT_EQ(run_empty.answer(1), "reject " + std::string(INTERNAL) + "no APPDATA directory\"}");
    // Start-up and the view word the same missing variable differently: "no application data
    // directory" against "no APPDATA directory".
    EXPECT_EQ(run_empty.err,
              "[hub] could not record the content locations: Something went wrong: no application "
              "data directory\n");

    env["APPDATA"] = (temp / "roaming").string();
    env["LOCALAPPDATA"] = "";
    auto run_local = run("reveal_location", R"({"location":"plugin"})");
    EXPECT_EQ(run_local.answer(1),
              "reject " + std::string(INTERNAL) + "no LOCALAPPDATA directory\"}");
    EXPECT_EQ(run_local.err,
              "[hub] could not record the content locations: Something went wrong: no LOCALAPPDATA "
              "directory\n");
    // The reveal fails before anything is shown, so no "revealed" line is printed.
    EXPECT_TRUE(run_local.other_lines().empty());
}

TEST_F(PreferenceCommands, WithoutWindowsVariablesContentAndPlugInsGoWhereLinuxKeepsThem) {
    // With both Windows variables unset, content goes to the data folder and plug-ins to
    // home/.vst3, with no warning at start-up.
    env["APPDATA"] = std::nullopt;
    env["LOCALAPPDATA"] = std::nullopt;
    const std::string linux_content = (temp / "data/ZORVA Works/Content").string();
    const std::string linux_plugin = (temp / "home/.vst3").string();
    auto shown = run("get_settings");
    EXPECT_EQ(shown.answer(1), view("system", download(), linux_plugin, linux_content, true));
    EXPECT_EQ(shown.err, "");
    // locations.json lies in the configuration folder and names the same folders.
    EXPECT_EQ(read_file(temp / "config/ZORVA Works/locations.json"),
              locations_text(linux_content, linux_plugin));
}

TEST_F(PreferenceCommands, AFailedRecordAfterAChoiceFailsTheCommandButKeepsTheChoice) {
    // A directory stands in place of locations.json, so recording after the choice fails.
    write_file(locations_file() / "keep", "x");
    const std::string picked = (temp / "content").string();
    auto chosen = run("choose_location", R"({"location":"content"})", {"--pick", picked});
    // The failure is printed as a warning on stderr and is also the command's rejection.
    EXPECT_EQ(
        chosen.err,
        "[hub] could not record the content locations: Something went wrong: could not record "
        "the locations: Is a directory (os error 21)\n");
    EXPECT_EQ(chosen.answer(1),
              "reject " + std::string(INTERNAL) +
                  "could not record the locations: Is a directory (os error 21)\"}");
    // A fresh run still shows the picked content folder, so the choice was saved before the record
    // failed.
    EXPECT_EQ(run("get_settings").answer(1), view("system", download(), plugin(), picked, false));
    EXPECT_EQ(read_file(locations_file() / "keep"), "x");
}

TEST_F(PreferenceCommands, AFailedSaveLeavesTheStoredPreferences) {
    // A directory in place of settings.json makes the save fail at the rename.
    write_file(settings_file() / "keep", "x");
    auto saved = run("set_theme", R"({"theme":"light"})");
    EXPECT_EQ(saved.answer(1),
              "reject " + std::string(INTERNAL) +
                  "could not save your preferences: Is a directory (os error 21)\"}");
    // The next run reads the defaults: the failed save changed nothing stored.
    EXPECT_EQ(run("get_settings").answer(1), view("system", download(), plugin(), content(), true));
}

}  // namespace
}  // namespace hub::preferences::testing
