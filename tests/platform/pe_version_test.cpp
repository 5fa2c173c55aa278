// The version resource reader of Windows modules, and the script that reads it in a child.

#include "platform/codesign/pe_version.hpp"

#include <gtest/gtest.h>

#include <random>

#include "platform/codesign/version_script.hpp"
#include "support/pe_module.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

using hub::testing::make_pe_module;
using hub::testing::PeModuleOptions;

// The loop covers both optional-header layouts, PE32+ (false) and PE32 (true), with the same
// version text.
TEST(PeVersion, ReadsTheProductVersionOfBothImageKinds) {
    for (bool pe32 : {false, true}) {
        PeModuleOptions options;
        options.product_version = "2.0.10";
        options.pe32 = pe32;
        EXPECT_EQ(read_pe_product_version(make_pe_module(options)), "2.0.10") << pe32;
    }
}

// The reader must take the string table key from the translation entry rather than assume one
// fixed key.
TEST(PeVersion, FollowsTheTranslationToItsStringTable) {
    PeModuleOptions options;
    options.product_version = "7.1.0";
    options.string_table_key = "040704e4";
    EXPECT_EQ(read_pe_product_version(make_pe_module(options)), "7.1.0");
}

// A module without ProductVersion, bytes that begin with "MZ" but are no module, and empty input
// all give nullopt, not an error or a crash.
TEST(PeVersion, AbsentWithoutProductVersionOrModule) {
    PeModuleOptions options;
    options.product_version.reset();
    EXPECT_EQ(read_pe_product_version(make_pe_module(options)), std::nullopt);
    EXPECT_EQ(read_pe_product_version(std::string_view("MZ not a module")), std::nullopt);
    EXPECT_EQ(read_pe_product_version(std::string_view()), std::nullopt);
}

TEST(PeVersion, NonAsciiVersionTextComesOutAsUtf8) {
    PeModuleOptions options;
    options.product_version = "1.0\xE9";  // one UTF-16 unit, U+00E9
    // The single byte 0xE9 must come out as its two-byte UTF-8 encoding.
    EXPECT_EQ(read_pe_product_version(make_pe_module(options)), "1.0\xC3\xA9");
}

// Cut, flipped and random images never crash the reader (run under the sanitizers too).
TEST(PeVersion, SurvivesDamagedImages) {
    PeModuleOptions options;
    options.product_version = "3.4.5";
    const std::string image = make_pe_module(options);
    // Every seventh prefix length from zero up, so cuts fall inside each header and the resource.
    for (std::size_t cut = 0; cut < image.size(); cut += 7)
        (void)read_pe_product_version(std::string_view(image).substr(0, cut));
    // A fixed seed keeps every damaged input reproducible when a run fails.
    std::mt19937 random(11);
    for (int round = 0; round < 4000; ++round) {
        std::string damaged = image;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            const std::size_t at = random() % damaged.size();
            // One write in three is 0xFF, the rest a random byte.
            damaged[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        }
        (void)read_pe_product_version(damaged);
        // The bare version resource is also checked on its own: one byte changed, then cut to a
        // random length from zero up to its full size.
        const std::string blob = hub::testing::version_resource(options);
        std::string blob_damaged = blob;
        blob_damaged[random() % blob.size()] = static_cast<char>(random());
        (void)product_version_of_blob(blob_damaged.substr(0, random() % (blob.size() + 1)));
    }
    for (int round = 0; round < 500; ++round) {
        std::string noise(random() % 2048, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        // The "MZ" prefix gets random noise past the first signature check, so the later parsing
        // steps are exercised.
        if (noise.size() > 2) noise[0] = 'M', noise[1] = 'Z';
        (void)read_pe_product_version(noise);
    }
}

// run_version_script reads the module in a child process; the filler makes the file large. Success
// means exit code zero and exactly the version on stdout, while a missing file or a folder gives a
// nonzero exit.
TEST(VersionScript, ReadsAModuleFileAndFailsForAMissingOne) {
    hub::testing::TempDir dir;
    PeModuleOptions options;
    options.product_version = "1.2.3.0";
    options.filler_bytes = 100000;
    hub::testing::write_file(dir / "m.dll", make_pe_module(options));
    const auto run = run_version_script(dir / "m.dll");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "1.2.3.0");
    EXPECT_NE(run_version_script(dir / "missing.dll").exit_code, 0);
    EXPECT_NE(run_version_script(dir.path()).exit_code, 0);
}

}  // namespace
}  // namespace hub::platform
