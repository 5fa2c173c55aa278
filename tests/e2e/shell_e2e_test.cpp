// The front-end shell end to end in the real window: the development build against the stand-in
// service and a real keyring, driven the way a user drives it (pointer and keyboard through the X
// server, the real GTK folder picker), the page read through the build's test probe. Screenshots
// of every screen it passes go to the build folder's e2e-screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "account_harness.hpp"
#include "close_window.hpp"
#include "desktop_input.hpp"
#include "page_probe.hpp"
#include "window_fixture.hpp"

namespace hub::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* WINDOW_TITLE = "ZORVA Hub";
// Picker titles without the question mark, which a window-name search would read as a pattern.
constexpr const char* DOWNLOAD_PICKER = "Where should downloads be kept";
constexpr const char* PLUGIN_PICKER = "Where should plug-ins be installed";

// The picker's widgets need a moment between keys; a fixed pause is what a typing user gives too.
constexpr auto PICKER_PAUSE = 300ms;

std::string js(const std::string& text) { return Json(text).dump(); }

Json settings_file(const fs::path& config_home) {
    std::ifstream in(config_home / "app.zorvaworks.hub" / "settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
}

class ShellEndToEnd : public platform::Window {
  protected:
    void SetUp() override {
        platform::Window::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"xdotool", "import"})
            ASSERT_TRUE(hub::testing::find_on_path(tool)) << tool << " is needed beside Xvfb";

        keyring_ =
            std::make_unique<auth_test::Keyring>(temp.path() / "home", "e2e-keyring-password");
        service_ = std::make_unique<devservice_test::DevService>(fs::path(DEVSERVICE_DEFAULT_SEED));
        input_ = std::make_unique<DesktopInput>(window_env(), temp.path() / "work");
        ASSERT_NO_FATAL_FAILURE(launch());
    }

    // Starts the program with a fresh probe and waits for its rendered page and its window.
    void launch() {
        app_.reset();
        probe_ = std::make_unique<PageProbe>(temp.path() /
                                             ("probe-" + std::to_string(++launches_) + ".fifo"));
        auto env = window_env();
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + keyring_->bus_address());
        env.push_back("HUB_DEV_SERVICE_PORT=" + std::to_string(service_->port()));
        env.push_back("HUB_TEST_PROBE=" + probe_->path().string());
        app_ = std::make_unique<hub::testing::ChildProcess>(
            hub::testing::ProcessOptions{{HUB_APP_EXE}, env, stderr_file(), {}});

        ASSERT_TRUE(probe_->connect(*app_)) << "the page never rendered: " << program_stderr();
        ASSERT_EQ(page(read_helpers()), "ready");
        auto window = input_->find_window("^" + std::string(WINDOW_TITLE) + "$");
        ASSERT_TRUE(window) << input_->last_error();
        window_ = *window;
        ASSERT_TRUE(input_->focus(window_)) << input_->last_error();
    }

    // The demo account typed into the real inputs and sent with Enter.
    void sign_in_with_form() {
        ASSERT_NO_FATAL_FAILURE(type_into("#email", auth_test::DEMO_EMAIL));
        ASSERT_NO_FATAL_FAILURE(type_into("#password", auth_test::DEMO_PASSWORD));
        ASSERT_TRUE(input_->key("Return"));
    }

    Json shell_state() {
        return state_when("__e2e.all('.sidebar').length && __e2e.all('h2', 'Velmar').length",
                          "the signed-in shell");
    }

    Json sign_in_state(const std::string& what) {
        return state_when(
            "__e2e.all('#email').length && __e2e.all('.title', 'Sign in').length && "
            "!__e2e.state().preferencesOpen",
            what);
    }

    void log_out() {
        ASSERT_NO_FATAL_FAILURE(click(".sidebar-foot .tab", "Preferences"));
        ASSERT_NO_FATAL_FAILURE(click("button", "Log out"));
    }

    // How many requests the stand-in received for `path` whose query holds `query`.
    int service_requests(const std::string& path, const std::string& query = "") {
        const Json log =
            Json::parse(service_->admin("GET", "/__admin/requests").body, nullptr, false);
        int n = 0;
        for (const auto& request : log.is_object() ? log["requests"] : log)
            if (request.value("path", "") == path &&
                request.value("query", "").find(query) != std::string::npos)
                ++n;
        return n;
    }

    // Closes the window as a window manager would; the program ends normally.
    void close_app() {
        EXPECT_TRUE(hub::testing::request_window_close(display, WINDOW_TITLE));
        EXPECT_EQ(app_->wait(), 0) << program_stderr();
    }

    void TearDown() override {
        app_.reset();  // ends the program if a failed test left it running
        probe_.reset();
        service_.reset();
        keyring_.reset();
    }

    static std::string read_helpers() {
        std::ifstream in(HUB_E2E_HELPERS);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs one step in the page; a failed step fails the test with the page's message.
    Json page(const std::string& body) {
        auto result = probe_->run(body);
        if (!result.ok)
            ADD_FAILURE() << "step failed: " << result.error << "\nstep: " << body
                          << "\nprogram: " << program_stderr();
        return result.value;
    }

    // Waits for `condition` (a JavaScript expression) and answers the page's state once drawn.
    Json state_when(const std::string& condition, const std::string& what) {
        return page("await __e2e.waitFor(() => " + condition + ", " + js(what) +
                    "); await __e2e.painted(); return __e2e.state();");
    }

    // A real click in the middle of the first enabled visible element matching selector and text.
    void click(const std::string& selector, const std::string& text) {
        const Json at = page("return await __e2e.centre(" + js(selector) + ", " + js(text) + ");");
        ASSERT_TRUE(at.is_object()) << "nothing to click for " << selector << " " << text;
        ASSERT_TRUE(input_->click(window_, at["x"].get<int>(), at["y"].get<int>()))
            << input_->last_error();
    }

    // Real keys into an input, once the page has given it the focus; then the input holds them.
    void type_into(const std::string& selector, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(click(selector, ""));
        ASSERT_EQ(page("return await __e2e.focused(" + js(selector) + ");"), true);
        ASSERT_TRUE(input_->type(text)) << input_->last_error();
        ASSERT_EQ(page("return await __e2e.valueOf(" + js(selector) + ", " + js(text) + ");"),
                  true);
    }

    // Written beside its final name and moved there, so a viewer never sees half a file.
    void shoot(const std::string& name) {
        const fs::path folder = HUB_E2E_SCREENSHOT_DIR;
        const fs::path partial = folder / ("." + name + "." + std::to_string(::getpid()) + ".png");
        ASSERT_TRUE(input_->screenshot(window_, partial)) << input_->last_error();
        EXPECT_GT(fs::file_size(partial), 0u);
        fs::rename(partial, folder / (name + ".png"));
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
        ASSERT_TRUE(input_->focus(*picker)) << input_->last_error();
        std::this_thread::sleep_for(PICKER_PAUSE);
        if (!folder) {
            ASSERT_TRUE(input_->key("Escape"));
        } else {
            // Leave the recent-files view first: the location bar only selects inside a folder
            // view.
            ASSERT_TRUE(input_->key("alt+Home"));
            std::this_thread::sleep_for(PICKER_PAUSE);
            ASSERT_TRUE(input_->key("ctrl+l"));
            std::this_thread::sleep_for(PICKER_PAUSE);
            ASSERT_TRUE(input_->type(folder->string()));
            std::this_thread::sleep_for(PICKER_PAUSE);
            ASSERT_TRUE(input_->key("Return"));
        }
        ASSERT_TRUE(input_->wait_until_gone(title)) << "the folder picker stayed open";
        // The main window gets the keyboard back, as a window manager would give it.
        ASSERT_TRUE(input_->focus(window_)) << input_->last_error();
    }

    std::unique_ptr<auth_test::Keyring> keyring_;
    std::unique_ptr<devservice_test::DevService> service_;
    std::unique_ptr<PageProbe> probe_;
    std::unique_ptr<DesktopInput> input_;
    std::unique_ptr<hub::testing::ChildProcess> app_;
    std::string window_;
    int launches_ = 0;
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
