// The front-end shell end to end in the real window: the development build against the stand-in
// service and a real keyring, driven the way a user drives it (pointer and keyboard through the X
// server, the real GTK folder picker), the page read through the build's test probe. Screenshots
// of every screen it passes go to the build folder's e2e-screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app_window_fixture.hpp"

namespace hub::e2e {
namespace {

// Picker titles without the question mark, which a window-name search would read as a pattern.
constexpr const char* DOWNLOAD_PICKER = "Where should downloads be kept";
constexpr const char* PLUGIN_PICKER = "Where should plug-ins be installed";

Json settings_file(const fs::path& config_home) {
    std::ifstream in(config_home / "app.zorvaworks.hub" / "settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
}

class ShellEndToEnd : public AppWindow {
  protected:
    void log_out() {
        ASSERT_NO_FATAL_FAILURE(click(".sidebar-foot .tab", "Preferences"));
        ASSERT_NO_FATAL_FAILURE(click("button", "Log out"));
    }

    Json show_pane(const std::string& label) {
        click(".modal-side .tab", label);
        return state_when("__e2e.state().paneCurrent[0] === " + js(label), "the pane " + label);
    }

    // The General pane's choice, then what the page and settings.json show once the answer is in.
    void choose_theme(const std::string& label, const std::string& theme) {
        click(".choice-label", label);
        const Json state = state_when("__e2e.state().theme === " + js(theme) +
                                          " && __e2e.state().checkedTheme[0] === " + js(label),
                                      "the " + theme + " theme");
        EXPECT_EQ(state["checkedTheme"], Json::array({label}));
        EXPECT_EQ(settings_file(temp.path() / "config")["theme"], theme);
    }

    // Every pane of the open Preferences window in the current theme.
    void shoot_panes(const std::string& theme) {
        for (const auto& [label, file] : {std::pair{"My Account", "account"},
                                          {"General", "general"},
                                          {"File management", "files"}}) {
            show_pane(label);
            shoot("04-preferences-" + std::string(file) + "-" + theme);
        }
    }

    // "Change…" on a row of File management (counted from 1), answered in the real folder
    // picker: a folder typed into its location bar, or Escape when there is none. Returns once
    // the picker has closed.
    void answer_folder_picker(int row, const std::string& title,
                              const std::optional<fs::path>& folder) {
        ASSERT_NO_FATAL_FAILURE(
            click(".locations > li:nth-child(" + std::to_string(row) + ") button", "Change…"));
        auto picker = input_->find_window(title);
        ASSERT_TRUE(picker) << "no folder picker: " << input_->last_error() << program_stderr();
        // The keys reach the picker in order, each handled before the next: they need no pauses.
        ASSERT_TRUE(input_->focus(*picker)) << input_->last_error();
        if (!folder) {
            ASSERT_TRUE(input_->key("Escape"));
        } else {
            // Leave the recent-files view first: the location bar only selects inside a folder
            // view.
            ASSERT_TRUE(input_->key("alt+Home"));
            ASSERT_TRUE(input_->key("ctrl+l"));
            ASSERT_TRUE(input_->type(folder->string()));
            ASSERT_TRUE(input_->key("Return"));
        }
        ASSERT_TRUE(input_->wait_until_gone(title)) << "the folder picker stayed open";
        // The main window gets the keyboard back, as a window manager would give it.
        ASSERT_TRUE(input_->focus(window_)) << input_->last_error();
    }
};

TEST_F(ShellEndToEnd, SignInChangePreferencesAndLogOut) {
    // Nothing stored: the sign-in form, no notice.
    Json state = sign_in_state("the sign-in form");
    EXPECT_EQ(state["notices"], Json::array());
    const std::string system_theme = state.value("theme", "");
    EXPECT_TRUE(system_theme == "dark" || system_theme == "light") << state.dump();
    shoot("01-sign-in-" + system_theme);

    ASSERT_NO_FATAL_FAILURE(sign_in_with_form());

    // The shell with the account's products, the pending purchase claimed among them.
    state = shell_state();
    EXPECT_EQ(state["sidebarCurrent"], Json::array({"My Products"}));
    const Json products = page("return __e2e.texts('h2');");
    for (const char* name :
         {"Aurora Keys Expansion", "Cinder Preset Pack", "Solenne Strings", "Velmar"})
        EXPECT_NE(std::find(products.begin(), products.end(), Json(name)), products.end())
            << name << " in " << products.dump();
    shoot("02-signed-in-shell-" + system_theme);

    // Preferences opens on My Account with the profile from the service.
    ASSERT_NO_FATAL_FAILURE(click(".sidebar-foot .tab", "Preferences"));
    state =
        state_when("__e2e.state().identityName === 'Demo Customer'", "the profile in My Account");
    EXPECT_TRUE(state["preferencesOpen"]);
    EXPECT_EQ(state["paneCurrent"], Json::array({"My Account"}));
    EXPECT_EQ(state["signedInEmail"], auth_test::DEMO_EMAIL);
    EXPECT_EQ(state["avatar"], "DC");
    shoot("03-preferences-open-" + system_theme);

    state = show_pane("General");
    EXPECT_EQ(state["checkedTheme"], Json::array({"System"}));
    ASSERT_NO_FATAL_FAILURE(choose_theme("Dark", "dark"));

    // A folder from the real picker: shown, stored as picked, and the defaults can be restored.
    state = show_pane("File management");
    EXPECT_EQ(state["restoreDisabled"], true);
    const fs::path downloads = temp.path() / "work" / "Picked Downloads";
    fs::create_directories(downloads);
    ASSERT_NO_FATAL_FAILURE(answer_folder_picker(1, DOWNLOAD_PICKER, downloads));
    state = state_when("__e2e.state().locationPaths[0] === " + js(downloads.string()),
                       "the picked folder");
    EXPECT_EQ(state["restoreDisabled"], false);
    EXPECT_EQ(state["notices"], Json::array());
    EXPECT_EQ(settings_file(temp.path() / "config")["download_dir"], downloads.string());

    // A cancelled picker changes nothing and shows no error.
    const Json before = state["locationPaths"];
    ASSERT_NO_FATAL_FAILURE(answer_folder_picker(2, PLUGIN_PICKER, std::nullopt));
    state = page("await __e2e.painted(); return __e2e.state();");
    EXPECT_EQ(state["locationPaths"], before);
    EXPECT_EQ(state["notices"], Json::array());
    EXPECT_TRUE(settings_file(temp.path() / "config")["plugin_dir"].is_null());

    ASSERT_NO_FATAL_FAILURE(shoot_panes("dark"));
    show_pane("General");
    ASSERT_NO_FATAL_FAILURE(choose_theme("Light", "light"));
    ASSERT_NO_FATAL_FAILURE(shoot_panes("light"));

    // Log out: back to the sign-in form, the window closed, the service told, the theme kept.
    show_pane("My Account");
    ASSERT_NO_FATAL_FAILURE(click("button", "Log out"));
    state = sign_in_state("the sign-in form after log out");
    EXPECT_EQ(state["notices"], Json::array());
    EXPECT_EQ(state["theme"], "light");
    EXPECT_EQ(page("return document.querySelector('#email').value;"), "");
    EXPECT_EQ(service_requests("/auth/v1/logout"), 1);
    shoot("05-signed-out-light");
    close_app();
}

TEST_F(ShellEndToEnd, SignInAndThemeSurviveARestartUntilLogOut) {
    sign_in_state("the sign-in form");
    ASSERT_NO_FATAL_FAILURE(sign_in_with_form());
    shell_state();
    ASSERT_NO_FATAL_FAILURE(click(".sidebar-foot .tab", "Preferences"));
    show_pane("General");
    ASSERT_NO_FATAL_FAILURE(choose_theme("Dark", "dark"));
    ASSERT_TRUE(input_->key("Escape"));
    state_when("!__e2e.state().preferencesOpen", "Escape to close Preferences");
    close_app();

    // The next start restores the session from the keyring: the shell, dark, without the form.
    ASSERT_NO_FATAL_FAILURE(launch());
    Json state = shell_state();
    EXPECT_EQ(state["theme"], "dark");
    EXPECT_EQ(state["sidebarCurrent"], Json::array({"My Products"}));
    EXPECT_EQ(service_requests("/auth/v1/token", "grant_type=password"), 1);
    EXPECT_EQ(service_requests("/auth/v1/token", "grant_type=refresh_token"), 1);
    shoot("06-restored-shell-dark");

    // After a log out the stored sign-in is gone: the next start shows the form, still dark.
    ASSERT_NO_FATAL_FAILURE(log_out());
    sign_in_state("the sign-in form after log out");
    close_app();
    ASSERT_NO_FATAL_FAILURE(launch());
    state = sign_in_state("the sign-in form after a restart");
    EXPECT_EQ(state["theme"], "dark");
    EXPECT_EQ(state["notices"], Json::array());
    EXPECT_EQ(service_requests("/auth/v1/token", "grant_type=refresh_token"), 1);
    shoot("07-sign-in-dark");
    close_app();
}

}  // namespace
}  // namespace hub::e2e
