/*
 * Gives each install test its own temporary folder and points the home, XDG config and data,
 * Windows roaming and local, and program-files variables into it, so whichever of them the
 * platform's folder lookup reads, the folder it finds lies under temp. The helper paths expect the
 * application's data folder under the XDG_CONFIG_HOME value; they name installed.json and the copy
 * set aside when that record cannot be read.
 */
#pragma once
// In-process tests of the install subsystem: the application's folders all point into one
// temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "preferences/preferences_fixture.hpp"
#include "records/install_records.hpp"

namespace hub::install::testing {

namespace fs = std::filesystem;
using hub::preferences::testing::Environment;
using hub::testing::names_in;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;
using records::Bundle;
using records::BundleFormat;
using records::Installed;
using records::ItemKind;

inline constexpr std::string_view INTERNAL_PREFIX_TEXT = "Something went wrong: ";

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.set("HOME", (temp / "home").string());
        env.set("XDG_CONFIG_HOME", (temp / "config").string());
        env.set("XDG_DATA_HOME", (temp / "data").string());
        env.set("APPDATA", (temp / "roaming").string());
        env.set("LOCALAPPDATA", (temp / "local").string());
        env.set("ProgramFiles", (temp / "programs").string());
    }

    fs::path app_data() const { return temp / "config" / "app.zorvaworks.hub"; }
    fs::path record_file() const { return app_data() / "installed.json"; }
    fs::path unreadable_file() const { return app_data() / "installed.json.unreadable"; }

    // Declared first, so temp is built before env and app and destroyed after them, and the folder
    // outlives both.
    TempDir temp;
    Environment env;
    hub::testing::DesktopStandIn app;
};

}  // namespace hub::install::testing
