// The desktop's own services for real: the GTK folder picker on a virtual display, answered from
// the keyboard, and the reveal through a file manager on a private session bus or, without one,
// through the default application for folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "case_names.hpp"
#include "support/child_process.hpp"
#include "support/patience.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::ChildOptions;
using hub::testing::eventually;
using hub::testing::PATIENCE;
using hub::testing::read_file;
using hub::testing::run_child;
using hub::testing::TempDir;
using hub::testing::write_file;

// The program's full path, or empty.
std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return (fs::path(dir) / program).string();
    return {};
}

class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* sub : {"home", "run", "config", "data", "cache", "work"})
            fs::create_directories(temp / sub);
        ::chmod((temp / "run").c_str(), 0700);
    }

    ChildOptions options(std::vector<std::string> args) const {
        const auto t = temp.path().string();
        ChildOptions o;
        o.args = std::move(args);
        o.env = {{"HOME", t + "/home"},
                 {"XDG_RUNTIME_DIR", t + "/run"},
                 {"XDG_CONFIG_HOME", t + "/config"},
                 {"XDG_DATA_HOME", t + "/data"},
                 {"XDG_CACHE_HOME", t + "/cache"},
                 {"NO_AT_BRIDGE", "1"},
                 {"DISPLAY", std::nullopt},
                 {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
        // The picker's script waits for a display, a window and the probe's end in turn.
        o.timeout = 3 * PATIENCE;
        return o;
    }

    TempDir temp;
};

struct PickCase : hub::testing::NamedCase {
    std::string title;
    std::string answer;  // a folder under the temporary folder, or "cancel"
};

class FolderPicker : public Desktop, public ::testing::WithParamInterface<PickCase> {};

TEST_P(FolderPicker, AnswersTheWaitingWorkerThread) {
    if (on_path("Xvfb").empty()) GTEST_SKIP() << "no Xvfb on PATH";
    ASSERT_TRUE(!on_path("xdotool").empty() && !on_path("dbus-run-session").empty())
        << "xdotool and dbus-run-session are needed";
    const auto& c = GetParam();
    const bool cancel = c.answer == "cancel";
    const fs::path folder = temp / c.answer;
    if (!cancel) fs::create_directories(folder);

    auto run = run_child(HUB_FOLDER_PICKER_SCRIPT,
                         options({HUB_DESKTOP_PROBE, (temp / "work").string(), c.title,
                                  cancel ? c.answer : folder.string()}));
    EXPECT_EQ(run.exit_code, 0) << run.err << read_file(temp / "work/probe.err");
    EXPECT_EQ(run.out, "TITLE " + c.title + "\n" +
                           (cancel ? "CANCELLED" : "PICKED " + folder.string()) + "\n")
        << read_file(temp / "work/probe.err");
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, FolderPicker,
    ::testing::Values(PickCase{"content folder chosen", "Where should content be installed?",
                               "My Content"},
                      PickCase{"downloads cancelled", "Where should downloads be kept?", "cancel"}),
    hub::testing::case_name);

TEST_F(Desktop, RevealAsksTheFileManagerToShowTheItemSelected) {
    const std::string bus = on_path("dbus-run-session");
    ASSERT_FALSE(bus.empty()) << "dbus-run-session is needed";
    const fs::path folder = temp / "Zoë Content";
    fs::create_directories(folder);
    auto run = run_child(
        bus, options({"--", HUB_DESKTOP_PROBE, "reveal", folder.string(), "--serve-file-manager"}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "SHOW-ITEMS file://" + (temp / "Zo%C3%AB%20Content").string() + "\nREVEALED\n")
        << run.err;
}

TEST_F(Desktop, WithoutAFileManagerRevealOpensTheParentFolder) {
    const std::string bus = on_path("dbus-run-session");
    ASSERT_FALSE(bus.empty()) << "dbus-run-session is needed";
    // The only application for folders: one that writes down what it was asked to open.
    const fs::path opened = temp / "opened.txt";
    const fs::path opener = temp / "record-open";
    write_file(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.string() + ".part\" && mv \"" +
                           opened.string() + ".part\" \"" + opened.string() + "\"\n");
    ::chmod(opener.c_str(), 0755);
    write_file(temp / "data/applications/record-open.desktop",
               "[Desktop Entry]\nType=Application\nName=Record open\nExec=" + opener.string() +
                   " %u\nMimeType=inode/directory;\n");
    write_file(temp / "config/mimeapps.list",
               "[Default Applications]\ninode/directory=record-open.desktop\n");

    const fs::path folder = temp / "parent/staging";
    fs::create_directories(folder);
    auto o = options({"--", HUB_DESKTOP_PROBE, "reveal", folder.string()});
    o.env["XDG_DATA_DIRS"] = (temp / "no-system-data").string();
    o.env["XDG_CONFIG_DIRS"] = (temp / "no-system-config").string();
    auto run = run_child(bus, o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "REVEALED\n") << run.err;

    // The opener runs on its own; wait for its note.
    EXPECT_TRUE(eventually([&] { return fs::exists(opened); })) << "the opener never ran";
    // A local folder reaches the application as its path.
    EXPECT_EQ(read_file(opened), (temp / "parent").string());
}

}  // namespace
}  // namespace hub::platform
