// The release files that the build makes for the stand-in's default seed pass the checks the
// application applies to downloads: each plug-in package holds one bundle whose module is signed
// by the expected publisher with the seed's version, and the factory library's manifest is signed
// by that publisher and lists every member with its size and digest.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "digest/sha256.hpp"
#include "package_checks/authenticode.hpp"
#include "package_checks/package_checks.hpp"
#include "package_checks/package_extraction.hpp"
#include "platform/zip/zip_archive.hpp"
#include "support/temp_dir.hpp"

namespace hub::demo_seed_test {
namespace {

namespace fs = std::filesystem;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

// Every file path these tests open is joined onto the directory the build passes in as
// DEVSERVICE_FILES_DIR.
fs::path files_dir() { return DEVSERVICE_FILES_DIR; }

// Reads one archive entry whole by pulling 64 KiB chunks into a growing string until a read yields
// zero bytes; a failed read is recorded as a test failure and returns the bytes gathered before
// it.
std::string entry_bytes(const platform::ZipArchive& zip, std::size_t index) {
    auto stream = zip.open_entry(index);
    EXPECT_TRUE(stream);
    std::string data;
    std::array<char, 65536> buffer;
    for (;;) {
        auto n = stream->read(buffer);
        EXPECT_TRUE(n);
        if (!n || *n == 0) return data;
        data.append(buffer.data(), *n);
    }
}

// Each case runs the same chain the application uses on a download: check the package's signature,
// extract it, find its one bundle, then read the bundle's product version.
TEST(DemoSeed, PluginPackagesPassThePackageCheckWithTheSeedsVersions) {
    struct Case {
        const char* file;
        const char* bundle;
        const char* version;
    };
    for (const Case& c : {Case{"velmar-1.4.0-windows.zip", "Velmar.vst3", "1.4.0"},
                          Case{"solenne-2.0.3-windows.zip", "Solenne.vst3", "2.0.3"},
                          Case{"cinder_presets-1.0.0-windows.zip", "Cinder.vst3", "1.0.0"}}) {
        TempDir dir;
        // Each case works on its own copy inside its own TempDir, so the "open" folder extracted
        // for one package cannot be inspected as another's.
        fs::copy_file(files_dir() / c.file, dir / c.file);
        auto signer = package_checks::system_package_checks().check_windows_package(dir / c.file);
        // ASSERT ends the test at the first package whose check fails, because the publisher
        // comparison and the extraction need a signer.
        ASSERT_TRUE(signer) << c.file << ": " << signer.error().message;
        EXPECT_EQ(signer->subject, HUB_EXPECTED_PUBLISHER_SUBJECT) << c.file;
        // Extraction runs only after the signature check has passed, in the order the checks are
        // applied to downloads.
        ASSERT_TRUE(package_checks::extract_windows_package(dir / c.file, dir / "open")) << c.file;
        auto inspected = package_checks::inspect_windows_package(dir / "open");
        ASSERT_TRUE(inspected) << c.file;
        // The bundle is found by inspecting the extracted folder, so this checks its file name
        // against the case, for example "Velmar.vst3" for the velmar package.
        EXPECT_EQ(inspected->bundle.filename(), c.bundle);
        EXPECT_EQ(package_checks::system_package_checks().read_product_version(inspected->bundle),
                  c.version)
            << c.file;
    }
}

// The manifest is checked as a signed file first, then as the list of the archive's other members.
TEST(DemoSeed, TheFactoryLibraryHasASignedManifestListingEveryMember) {
    auto zip = platform::ZipArchive::open(files_dir() / "velmar_factory-1.2.0.zip", 50'001);
    ASSERT_TRUE(zip);
    // The test requires the manifest to be the archive's first entry; it is read by index 0 below.
    ASSERT_EQ(zip->entry(0).raw_name, "ZORVA-CONTENT.ps1");
    const std::string document = entry_bytes(*zip, 0);

    TempDir dir;
    // verify_authenticode takes a path, so the entry's bytes are written to disk under the entry's
    // own name before the check.
    write_file(dir / "ZORVA-CONTENT.ps1", document);
    auto signer = package_checks::verify_authenticode(dir / "ZORVA-CONTENT.ps1");
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, HUB_EXPECTED_PUBLISHER_SUBJECT);

    // The manifest is a block comment: this header line, then JSON, then a line starting with
    // "#>"; rfind(header, 0) == 0 checks that the document starts with the header.
    const std::string header = "<# ZORVA-CONTENT-V1\n";
    ASSERT_EQ(document.rfind(header, 0), 0u);
    // The search for the closing marker starts after the header, so only the text between the two
    // markers is passed to the JSON parser.
    const auto end = document.find("\n#>", header.size());
    const auto manifest =
        nlohmann::json::parse(document.substr(header.size(), end - header.size()));
    EXPECT_EQ(manifest["product_slug"], "velmar_factory");
    EXPECT_EQ(manifest["version"], "1.2.0");
    // The manifest does not list itself, hence the +1: an archive holding the manifest and three
    // members must list exactly three entries.
    ASSERT_EQ(manifest["entries"].size() + 1, zip->size());
    std::uint64_t total = 0;
    bool marker = false;
    for (const auto& entry : manifest["entries"]) {
        const auto index = zip->find(entry["path"].get<std::string>());
        ASSERT_TRUE(index) << entry["path"];
        const std::string data = entry_bytes(*zip, *index);
        // Each listed member must match its recorded size and SHA-256 digest, both taken from the
        // bytes actually read from the archive.
        EXPECT_EQ(data.size(), entry["bytes"].get<std::uint64_t>());
        EXPECT_EQ(hub::digest::sha256_hex(data), entry["sha256"]);
        total += data.size();
        // The library's own _velmar-library.json must be among the listed entries, not merely
        // present in the archive.
        marker |= entry["path"] == "_velmar-library.json";
    }
    // total_bytes must equal the sum of the listed sizes that were each checked above.
    EXPECT_EQ(total, manifest["total_bytes"].get<std::uint64_t>());
    EXPECT_TRUE(marker);
}

}  // namespace
}  // namespace hub::demo_seed_test
