// The default seed's Velmar and its factory library, staged as a download leaves them, install
// through the headless driver: the release files the build makes are ones the application takes.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "digest/sha256.hpp"
#include "support/hub_invoke_runner.hpp"
#include "support/temp_dir.hpp"

namespace hub::demo_seed_test {
namespace {

namespace fs = std::filesystem;
using hub::testing::read_file;
using hub::testing::request;
using hub::testing::TempDir;
using Json = nlohmann::json;

TEST(DemoRoad, VelmarAndItsFactoryLibraryInstallFromTheDemoFiles) {
    TempDir temp;
    // Lies under the XDG_DATA_HOME the child is given below.
    const fs::path staging = temp / "data/app.zorvaworks.hub/staging";
    fs::create_directories(staging);
    // Copies a release file in under its SHA-256 plus .zip, the name a finished download has, and
    // returns the digest the install request must repeat.
    auto stage = [&](const char* file) {
        const std::string sha =
            hub::digest::sha256_hex(read_file(fs::path(DEVSERVICE_FILES_DIR) / file));
        fs::copy_file(fs::path(DEVSERVICE_FILES_DIR) / file, staging / (sha + ".zip"));
        return sha;
    };
    const std::string plugin = stage("velmar-1.4.0-windows.zip");
    const std::string library = stage("velmar_factory-1.2.0.zip");

    hub::testing::ChildOptions options;
    // Each per-user and program folder variable points inside the temporary folder, so the child's
    // paths land there.
    options.env = {{"APPDATA", (temp / "roaming").string()},
                   {"LOCALAPPDATA", (temp / "local").string()},
                   {"XDG_CONFIG_HOME", (temp / "config").string()},
                   {"XDG_DATA_HOME", (temp / "data").string()},
                   {"HOME", (temp / "home").string()},
                   {"ProgramFiles", (temp / "programs").string()}};
    auto run = hub::testing::run_hub_invoke(
        {request(
             "install_product",
             R"({"productSlug":"velmar","productKind":"instrument","sha256":")" + plugin + "\"}"),
         request("install_product",
                 R"({"productSlug":"velmar_factory","productKind":"sample_library","sha256":")" +
                     library + "\"}"),
         request("update_state", R"({"productSlug":"velmar","latestVersion":"1.4.0"})"),
         request("install_state", R"({"productSlug":"velmar"})")},
        options);
    // Exit code 0 only shows the run finished; each answer is checked separately.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Answers are numbered from 1 in request order. A success starts with "ok ", and the JSON
    // after those three characters is parsed.
    ASSERT_EQ(run.answer(1).rfind("ok ", 0), 0u) << run.answer(1);
    EXPECT_EQ(Json::parse(run.answer(1).substr(3))["version"], "1.4.0");
    ASSERT_EQ(run.answer(2).rfind("ok ", 0), 0u) << run.answer(2);
    EXPECT_EQ(Json::parse(run.answer(2).substr(3))["version"], "1.2.0");

    // Asked afterwards: the commands of one run go side by side.
    run = hub::testing::run_hub_invoke(
        {request("update_state", R"({"productSlug":"velmar","latestVersion":"1.4.0"})"),
         request("install_state", R"({"productSlug":"velmar"})")},
        options);
    // A second run with the same environment sees what the first one installed.
    ASSERT_EQ(run.answer(1).rfind("ok ", 0), 0u) << run.answer(1);
    EXPECT_EQ(Json::parse(run.answer(1).substr(3))["status"], "up_to_date");
    ASSERT_EQ(run.answer(2).rfind("ok ", 0), 0u) << run.answer(2);
    const auto state = Json::parse(run.answer(2).substr(3));
    // install_state reports the plugin under installed and its factory library under factory.
    EXPECT_EQ(state["installed"]["version"], "1.4.0");
    EXPECT_EQ(state["factory"]["version"], "1.2.0");
}

}  // namespace
}  // namespace hub::demo_seed_test
