// install_product for the Velmar factory library through the headless driver: a signed content
// package staged in the download folder installs, reinstalls over itself, and every malformed
// package is refused with its message while the installed library stays as it was.

#include <gtest/gtest.h>

#include <chrono>

#include "content_package/manifest_text.hpp"
#include "content_package/zip_fixture.hpp"
#include "install/install_tasks.hpp"
#include "platform/files/folder_snapshot.hpp"
#include "records/install_records.hpp"
#include "support/code_signing.hpp"
#include "support/hub_invoke_runner.hpp"
#include "support/temp_dir.hpp"
#include "tree_snapshot.hpp"

namespace hub::install {
namespace {

namespace fs = std::filesystem;
using namespace hub::content_package::testing;
using hub::install::testing::tree_snapshot;
using hub::testing::ChildOptions;
using hub::testing::read_file;
using hub::testing::request;
using hub::testing::run_hub_invoke;
using hub::testing::TempDir;
using hub::testing::write_file;

// The answer expected whenever the library folder holds a file the install record does not account
// for; both the unrecorded-file test and the damaged-record test compare against it exactly.
const std::string UNRECORDED =
    "The factory folder contains files the Hub did not install. They were left untouched; choose "
    "an empty content location.";

// One library member: its path inside the library folder and its bytes, used both for the signed
// manifest entry (size and SHA-256) and for the archive member.
struct Sample {
    std::string name;
    std::string data;
};

// Every path lives under one TempDir, and env points APPDATA, XDG_* and HOME there, so the child
// hub process reads and writes only inside it; tests skip when the build has no signing root or
// tools.
class FactoryInstallCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        signing = hub::testing::build_code_signing();
        if (!signing || !hub::testing::have_signing_tools())
            GTEST_SKIP() << "no code-signing root in this build";
    }

    // Every member's bytes depend on generation, so generation 1 and 2 differ in each file and
    // expect_library can tell which install is in place; for example generation 2 gives the JSON
    // {"generation":2}.
    static std::vector<Sample> library(unsigned generation) {
        return {{"_velmar-library.json", "{\"generation\":" + std::to_string(generation) + "}"},
                {"Samples/Kick.wav", sample_bytes(50'000, generation)},
                {"Presets/Warm.qorinpreset", sample_bytes(300, generation + 100)}};
    }

    // Stages a package under its SHA-256 name and returns that SHA-256.
    std::string stage(const std::string& version, const std::vector<Sample>& listed,
                      const std::vector<Sample>& zipped, bool sign = true) {
        // listed goes into the signed manifest and zipped into the archive; passing different
        // lists builds packages whose content disagrees with what was signed.
        std::vector<ManifestMember> entries;
        for (const Sample& s : listed)
            entries.push_back({s.name, s.data.size(), sha256_hex(s.data)});
        // The manifest uses CRLF line ends; with sign false it is stored as is, which the install
        // must refuse as unsigned.
        const std::string document =
            unsigned_document(manifest_json("velmar_factory", version, entries), "\r\n");
        std::vector<ZipMember> members{file_member(
            "ZORVA-CONTENT.ps1",
            sign ? hub::testing::signed_bytes(document, "ZORVA-CONTENT.ps1", signing->publisher)
                 : document)};
        for (const Sample& s : zipped) members.push_back(file_member(s.name, s.data, true));
        // The zip is written to a scratch name, then renamed into staging under the SHA-256 of its
        // own bytes, the name install_request later asks for.
        const fs::path scratch = temp / "scratch.zip";
        write_zip(scratch, members);
        const std::string bytes = read_file(scratch);
        const std::string sha = sha256_hex(bytes);
        fs::create_directories(staging());
        fs::rename(scratch, staging() / (sha + ".zip"));
        return sha;
    }

    // kind defaults to sample_library; only the wrong-kind case passes "instrument".
    static std::string install_request(const std::string& sha,
                                       const std::string& kind = "sample_library") {
        return request("install_product", R"({"productSlug":"velmar_factory","productKind":")" +
                                              kind + R"(","sha256":")" + sha + R"("})");
    }

    // Runs every request in one child process, in order, under env; the process must exit 0 even
    // when an install is refused, since refusals are answers. Answers are read by 1-based index.
    auto run_installs(const std::vector<std::string>& requests) const {
        ChildOptions options;
        options.env = env;
        auto run = run_hub_invoke(requests, options);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run;
    }

    // One request per child process, returning that process's only answer.
    std::string install(const std::string& sha, const std::string& kind = "sample_library") {
        return run_installs({install_request(sha, kind)}).answer(1);
    }

    // These locations follow from env: staging under XDG_DATA_HOME, content under APPDATA and the
    // record under XDG_CONFIG_HOME.
    fs::path staging() const { return temp / "data/app.zorvaworks.hub/staging"; }
    fs::path content() const { return temp / "roaming/ZORVA Works/Content"; }
    fs::path library_folder() const { return content() / "velmar_factory"; }
    fs::path record_file() const { return temp / "config/app.zorvaworks.hub/installed.json"; }

    // Names beside the library and the staged packages: work folders left behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const fs::path& folder : {content(), staging()})
            for (const auto& entry : fs::directory_iterator(folder, fs::directory_options::none,
                                                            ignored_missing_folder)) {
                const std::string name = entry.path().filename();
                // Anything but the library folder and staged .zip files counts as left behind.
                if (name != "velmar_factory" && !name.ends_with(".zip")) names.push_back(name);
            }
        return names;
    }

    // Checks only the listed members; any extra file in the folder goes unnoticed here.
    void expect_library(unsigned generation) {
        for (const Sample& s : library(generation))
            EXPECT_EQ(read_file(library_folder() / s.name), s.data) << s.name;
    }

    std::optional<hub::testing::CodeSigningRoot> signing;
    mutable std::error_code ignored_missing_folder;
    TempDir temp;
    std::map<std::string, std::optional<std::string>> env{
        {"APPDATA", (temp / "roaming").string()},
        {"LOCALAPPDATA", (temp / "local").string()},
        {"XDG_CONFIG_HOME", (temp / "config").string()},
        {"XDG_DATA_HOME", (temp / "data").string()},
        {"HOME", (temp / "home").string()}};
};

// Builds the expected refusal line; message is inserted without escaping, so it must hold no quote
// or backslash.
std::string reject(std::string_view kind, std::string_view message) {
    return "reject {\"kind\":\"" + std::string(kind) + "\",\"message\":\"" + std::string(message) +
           "\"}";
}

TEST_F(FactoryInstallCommand, InstallsReinstallsAndRefusesMalformedPackages) {
    // Generation 1 listed and zipped alike, signed: a plain first install that must succeed.
    const std::string first = install(stage("1.2.0", library(1), library(1)));
    const std::string files = "\"" + (library_folder() / "_velmar-library.json").string() + "\"";
    ASSERT_TRUE(first.starts_with(
        R"(ok {"product_slug":"velmar_factory","kind":"content","bundles":[],"files":[)"))
        << first;
    // The answer's file list must include the library's JSON member by its full installed path.
    EXPECT_NE(first.find(files), std::string::npos) << first;
    EXPECT_TRUE(
        first.ends_with(R"(],"version":"1.2.0","path":")" + library_folder().string() + "\"}"))
        << first;
    expect_library(1);
    EXPECT_TRUE(leftovers().empty());

    // A new version with generation 2 bytes replaces the installed library in place.
    const std::string second = install(stage("1.3.0", library(2), library(2)));
    EXPECT_TRUE(
        second.ends_with(R"(],"version":"1.3.0","path":")" + library_folder().string() + "\"}"))
        << second;
    expect_library(2);
    EXPECT_TRUE(leftovers().empty());

    // with_extra zips one member the manifest never lists; replaced swaps Kick.wav (index 1) for
    // other bytes of the same 50,000-byte size, so only the checksum can catch it.
    auto with_extra = library(3);
    with_extra.push_back({"Samples/Extra.wav", "extra"});
    auto replaced = library(3);
    replaced[1].data = sample_bytes(50'000, 77);
    struct Case {
        const char* name;
        std::string sha;
        std::string answer;
    };
    // Each case stages its own package, and each is refused with its own message.
    const std::vector<Case> cases = {
        {"extra member", stage("1.4.0", library(3), with_extra),
         reject("untrusted", "Unsigned extra files in the content archive.")},
        {"changed sample", stage("1.4.0", library(3), replaced),
         reject("untrusted", "Content does not match its publisher-signed checksum.")},
        {"unsigned manifest", stage("1.4.0", library(3), library(3), false),
         reject("untrusted", "That Windows plug-in is not signed.")},
        {"wrong product kind", stage("1.4.0", library(3), library(3)),
         reject("untrusted", "Unexpected factory product kind.")},
    };
    // After every refusal the generation 2 library must still be intact and no work folder left
    // behind.
    for (const Case& c : cases) {
        // The wrong-kind package is itself valid; only the request's product kind makes it fail.
        const bool wrong_kind = c.name == std::string("wrong product kind");
        EXPECT_EQ(install(c.sha, wrong_kind ? "instrument" : "sample_library"), c.answer) << c.name;
        expect_library(2);
        EXPECT_TRUE(leftovers().empty()) << c.name;
    }
}

// Installs of the same package back to back in one process: the first places the library, each
// one after it replaces it at once and leaves no previous library behind, and nothing is said.
TEST_F(FactoryInstallCommand, AnInstallAndReinstallsBackToBackLeaveNoPreviousLibrary) {
    // The same request line four times in one process: the first installs, the other three
    // reinstall over it.
    const std::string line = install_request(stage("1.2.0", library(1), library(1)));
    const auto run = run_installs({line, line, line, line});
    for (int answer = 1; answer <= 4; ++answer)
        EXPECT_TRUE(run.answer(answer).starts_with("ok ")) << answer << ": " << run.answer(answer);
    expect_library(1);
    EXPECT_TRUE(leftovers().empty());
    // Nothing about a preserved previous folder may be written to stderr.
    EXPECT_EQ(run.err.find("Previous factory folder preserved"), std::string::npos) << run.err;
}

TEST_F(FactoryInstallCommand, AnUnrecordedFileInTheLibraryRefusesTheInstall) {
    ASSERT_TRUE(install(stage("1.2.0", library(1), library(1))).starts_with("ok "));
    // A file the Hub never installed, placed inside the installed library.
    hub::testing::write_file(library_folder() / "Samples/Mine.wav", "mine");
    // The reinstall is refused, generation 1 stays, and the user's file keeps its bytes.
    EXPECT_EQ(install(stage("1.3.0", library(2), library(2))), reject("untrusted", UNRECORDED));
    expect_library(1);
    EXPECT_EQ(read_file(library_folder() / "Samples/Mine.wav"), "mine");
}

// A record that could not be read is moved aside and the library it listed stays: installing the
// package again recognises the library's files by the signed members alone, and refuses, leaving
// everything as it is, while anything else is in the folder.
TEST_F(FactoryInstallCommand, AfterADamagedRecordTheLibraryIsReinstalledFromItsOwnBytesAlone) {
    const std::string sha = stage("1.2.0", library(1), library(1));
    // Index 1 of library is Samples/Kick.wav.
    const std::string kick = library(1)[1].data;
    const fs::path kick_path = library_folder() / "Samples/Kick.wav";
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> undo;
    };
    // Each spoil puts something in the folder that the signed members do not match; undo restores
    // the folder to exactly the signed library.
    const std::vector<Case> cases = {
        {"a file of the user's", [&] { write_file(library_folder() / "Samples/Mine.wav", "mine"); },
         [&] { fs::remove(library_folder() / "Samples/Mine.wav"); }},
        {"a member's path with its size and other bytes",
         [&] { write_file(kick_path, sample_bytes(kick.size(), 99)); },
         [&] { write_file(kick_path, kick); }},
        {"a member's path with another size", [&] { write_file(kick_path, kick + "!"); },
         [&] { write_file(kick_path, kick); }},
        {"a member's bytes at another path",
         [&] { write_file(library_folder() / "Kick.wav", kick); },
         [&] { fs::remove(library_folder() / "Kick.wav"); }},
    };
    for (const Case& c : cases) {
        // Each case starts from nothing: no content, no record, then a fresh install.
        fs::remove_all(content());
        fs::remove(record_file());
        ASSERT_TRUE(install(sha).starts_with("ok ")) << c.name;
        // A truncated JSON array stands in for a damaged record.
        write_file(record_file(), R"([{"product_slug": "velmar_factory", "kind": )");
        const std::string damaged = install(sha);
        EXPECT_TRUE(damaged.starts_with(R"(reject {"kind":"internal","message":"Something went )"
                                        R"(wrong: The record of what is installed could not )"
                                        R"(be read ()"))
            << c.name << ": " << damaged;
        // The unreadable record must be gone from its place after that install.
        ASSERT_FALSE(fs::exists(record_file())) << c.name;

        c.spoil();
        // The refusal must leave the folder byte for byte as the snapshot shows.
        const std::string before = tree_snapshot(library_folder());
        EXPECT_EQ(install(sha), reject("untrusted", UNRECORDED)) << c.name;
        EXPECT_EQ(tree_snapshot(library_folder()), before) << c.name;
        EXPECT_TRUE(leftovers().empty()) << c.name;

        // With the folder matching the signed members again, the install succeeds and writes a new
        // record listing that one product with all its files.
        c.undo();
        const std::string again = install(sha);
        EXPECT_TRUE(again.starts_with("ok ")) << c.name << ": " << again;
        expect_library(1);
        EXPECT_TRUE(leftovers().empty()) << c.name;  // the old library was dropped, not kept
        auto list = records::parse_installed_records(read_file(record_file()));
        ASSERT_TRUE(list) << c.name;
        ASSERT_EQ(list->size(), 1u) << c.name;
        EXPECT_EQ((*list)[0].product_slug, "velmar_factory") << c.name;
        EXPECT_EQ((*list)[0].version, "1.2.0") << c.name;
        EXPECT_EQ((*list)[0].files.size(), library(1).size()) << c.name;
    }
}

// The download check of a staged factory library: the signed version must be the one requested.
TEST_F(FactoryInstallCommand, TheDownloadCheckComparesTheSignedVersion) {
    // Names the staged zip directly, as the download check receives it.
    const fs::path staged = staging() / (stage("1.2.0", library(1), library(1)) + ".zip");
    auto signer = verify_staged_download_task(staged, "velmar_factory", "1.2.0", true);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, hub::testing::expected_publisher_subject());
    // Same signed package, but a requested version one patch higher.
    auto refused = verify_staged_download_task(staged, "velmar_factory", "1.2.1", true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              hub_error(ErrorKind::Untrusted,
                        "The signed library version does not match the requested release."));
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace hub::install
