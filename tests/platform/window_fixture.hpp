/*
 * Gives each window test its own X server and folders. SetUp looks up Xvfb and dbus-run-session,
 * creates home, runtime, config, data, cache and work folders in a TempFolder, starts Xvfb and
 * records the display it reports. base_env points every child at those folders, window_env adds
 * DISPLAY, and start_in_window runs a program inside its own session bus with that environment.
 * Members are destroyed in reverse order, so the Xvfb child goes before the folder holding its log
 * is removed.
 */
#pragma once
// A virtual display (Xvfb) and a private home for tests that open real windows. The tests skip
// only when no Xvfb is installed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "temp_folder.hpp"

namespace hub::platform {

namespace fs = std::filesystem;
using ChildOptions = hub::testing::ProcessOptions;
using hub::testing::ChildProcess;
using hub::testing::find_on_path;

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}


class Window : public ::testing::Test {
protected:
    void SetUp() override {
        auto xvfb_path = find_on_path("Xvfb");
        if (!xvfb_path) GTEST_SKIP() << "no Xvfb on PATH";
        auto bus = find_on_path("dbus-run-session");
        ASSERT_TRUE(bus) << "dbus-run-session is needed beside Xvfb";
        dbus_run_session = bus->string();
        // The runtime folder is used as XDG_RUNTIME_DIR, which must be private to the user, hence
        // the chmod to 0700 right after.
        for (const char* sub : {"home", "run", "config", "data", "cache", "work"}) fs::create_directories(temp.path() / sub);
        ::chmod((temp.path() / "run").c_str(), 0700);

        // -displayfd 1 lets Xvfb choose a free display and print its number on stdout, so
        // concurrent tests never share a display.
        xvfb.emplace(ChildOptions{{xvfb_path->string(), "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                  base_env(),
                                  temp.path() / "xvfb.log",
                                  {}});
        // An empty prefix takes the first line, the display number: "99" becomes ":99".
        auto number = xvfb->wait_for_line("");
        ASSERT_TRUE(number) << "Xvfb did not start: " << read_file(temp.path() / "xvfb.log");
        display = ":" + *number;
    }

    std::vector<std::string> base_env() const {
        const char* path = std::getenv("PATH");
        const auto t = temp.path().string();
        return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                "HOME=" + t + "/home",
                "XDG_RUNTIME_DIR=" + t + "/run",
                "XDG_CONFIG_HOME=" + t + "/config",
                "XDG_DATA_HOME=" + t + "/data",
                "XDG_CACHE_HOME=" + t + "/cache",
                "LANG=C.UTF-8",
                "NO_AT_BRIDGE=1",
                "WEBKIT_DISABLE_COMPOSITING_MODE=1"};
    }

    std::vector<std::string> window_env() const {
        auto env = base_env();
        env.push_back("DISPLAY=" + display);
        return env;
    }

    // A program in a session bus of its own, on the test's display.
    std::unique_ptr<ChildProcess> start_in_window(const std::string& program, std::vector<std::string> args,
                                                  std::vector<std::string> extra_env = {}) {
        std::vector<std::string> argv = {dbus_run_session, "--", program};
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = window_env();
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        // Every program started this way writes its stderr to the same program.err, which
        // program_stderr reads back.
        return std::make_unique<ChildProcess>(ChildOptions{argv, env, stderr_file(), {}});
    }

    fs::path stderr_file() const { return temp.path() / "program.err"; }
    std::string program_stderr() const { return read_file(stderr_file()); }

    TempFolder temp;
    std::optional<ChildProcess> xvfb;
    std::string display;
    std::string dbus_run_session;
};


}  // namespace hub::platform
