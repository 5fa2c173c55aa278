#pragma once
// In-process tests of the preferences: the folders that the environment names all point into one
// temporary folder, and a stand-in for the desktop answers the picker and records reveals.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/desktop_stand_in.hpp"
#include "support/isolated_env.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace hub::preferences::testing {

namespace fs = std::filesystem;
using hub::testing::names_in;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

using hub::testing::Environment;

class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& [name, value] : hub::testing::isolated_environment(temp.path()))
            env.set(name, value);
    }

    fs::path app_data() const { return temp / "config" / "app.zorvaworks.hub"; }
    fs::path settings_file() const { return app_data() / "settings.json"; }
    fs::path locations_file() const { return temp / "roaming" / "ZORVA Works" / "locations.json"; }
    std::string default_download() const {
        return (temp / "data/app.zorvaworks.hub/staging").string();
    }
    std::string default_plugin() const { return (temp / "local/Programs/Common/VST3").string(); }
    std::string default_content() const { return (temp / "roaming/ZORVA Works/Content").string(); }

    TempDir temp;
    Environment env;
    hub::testing::DesktopStandIn app;
};

}  // namespace hub::preferences::testing
