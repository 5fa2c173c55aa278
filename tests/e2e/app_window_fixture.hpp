#pragma once
// The development build of the program in a real window against the stand-in service (default
// seed, its built release files) and a fresh keyring, driven through the X server and read
// through the build's test probe. Every folder the program writes to (home, XDG folders and the
// Windows-style variables the install layout reads) lies in the test's temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "account_harness.hpp"
#include "close_window.hpp"
#include "desktop_input.hpp"
#include "page_probe.hpp"
#include "support/isolated_env.hpp"
#include "window_fixture.hpp"

namespace hub::e2e {

namespace fs = std::filesystem;

inline constexpr const char* WINDOW_TITLE = "ZORVA Hub";

inline std::string js(const std::string& text) { return Json(text).dump(); }

class AppWindow : public platform::Window {
  protected:
    void SetUp() override {
        platform::Window::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"xdotool", "import"})
            ASSERT_TRUE(hub::testing::find_on_path(tool)) << tool << " is needed beside Xvfb";

        for (const char* sub : {"programfiles", "tmp", "update-runs"})
            fs::create_directories(temp.path() / sub);
        keyring_ =
            std::make_unique<auth_test::Keyring>(temp.path() / "home", "e2e-keyring-password");
        service_ = std::make_unique<devservice_test::DevService>(fs::path(DEVSERVICE_DEFAULT_SEED),
                                                                 fs::path(DEVSERVICE_FILES_DIR));
        input_ = std::make_unique<DesktopInput>(window_env(), temp.path() / "work");
        ASSERT_NO_FATAL_FAILURE(before_launch());
        ASSERT_NO_FATAL_FAILURE(launch());
    }

    // What a test starts beside the program before it, on the same display and session bus.
    virtual void before_launch() {}

    void TearDown() override {
        app_.reset();  // ends the program if a failed test left it running
        probe_.reset();
        service_.reset();
        keyring_.reset();
    }

    // The program's environment: the window's, the keyring's bus, the stand-in, the probe, and
    // the Windows-style folders in the temporary folder.
    virtual std::vector<std::string> app_env() const {
        auto env = window_env();
        const auto t = temp.path().string();
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + keyring_->bus_address());
        env.push_back("HUB_DEV_SERVICE_PORT=" + std::to_string(service_->port()));
        env.push_back("HUB_TEST_PROBE=" + probe_->path().string());
        for (const auto& [name, value] : hub::testing::isolated_environment(temp.path()))
            if (value && (name == "APPDATA" || name == "LOCALAPPDATA"))
                env.push_back(name + "=" + *value);
        env.push_back("ProgramFiles=" + t + "/programfiles");
        env.push_back("TMPDIR=" + t + "/tmp");
        env.push_back("HUB_DEV_UPDATE_MARKER_DIR=" + t + "/update-runs");
        return env;
    }

    // Starts the program with a fresh probe and waits for its rendered page and its window.
    void launch() {
        app_.reset();
        probe_ = std::make_unique<PageProbe>(temp.path() /
                                             ("probe-" + std::to_string(++launches_) + ".fifo"));
        app_ = std::make_unique<hub::testing::ChildProcess>(
            hub::testing::ProcessOptions{{HUB_APP_EXE}, app_env(), stderr_file(), {}});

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

    // Signed in with the form, then the status bar's check for updates, until its link offers the
    // feed's newer Hub (shown and painted).
    void sign_in_and_find_the_hub_update() {
        sign_in_state("the sign-in form");
        ASSERT_NO_FATAL_FAILURE(sign_in_with_form());
        shell_state();
        ASSERT_NO_FATAL_FAILURE(click(".hub-version button", "Check for updates"));
        page(
            "await __e2e.element('.hub-version button', 'Update to 0.2.0'); await __e2e.painted();"
            " return true;");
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

    // A real click at a point the page gave, in the web view's pixels.
    void click_at(const Json& at, const std::string& what) {
        ASSERT_TRUE(at.is_object()) << "nothing to click for " << what;
        ASSERT_TRUE(input_->click(window_, at["x"].get<int>(), at["y"].get<int>()))
            << input_->last_error();
    }

    // A real click in the middle of the first enabled visible element matching selector and text.
    void click(const std::string& selector, const std::string& text) {
        click_at(page("return await __e2e.centre(" + js(selector) + ", " + js(text) + ");"),
                 selector + " " + text);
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

    std::unique_ptr<auth_test::Keyring> keyring_;
    std::unique_ptr<devservice_test::DevService> service_;
    std::unique_ptr<PageProbe> probe_;
    std::unique_ptr<DesktopInput> input_;
    std::unique_ptr<hub::testing::ChildProcess> app_;
    std::string window_;
    int launches_ = 0;
};

}  // namespace hub::e2e
