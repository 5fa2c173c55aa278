// The version resource reader and the rules applied to its text.

#include <gtest/gtest.h>

#include <random>

#include "package_checks/authenticode.hpp"
#include "package_checks/package_checks.hpp"
#include "package_checks/signature_verdict.hpp"
#include "platform/codesign/pe_version.hpp"
#include "platform/codesign/version_script.hpp"
#include "support/hub_error_printer.hpp"
#include "support/pe_module.hpp"
#include "support/temp_dir.hpp"

namespace hub::package_checks {
namespace {

using testing::make_pe_module;
using testing::PeModuleOptions;

TEST(PeVersion, ReadsTheProductVersionOfBothImageKinds) {
    for (bool pe32 : {false, true}) {
        PeModuleOptions options;
        options.product_version = "2.0.10";
        options.pe32 = pe32;
        EXPECT_EQ(platform::read_pe_product_version(make_pe_module(options)), "2.0.10") << pe32;
    }
}

TEST(PeVersion, FollowsTheTranslationToItsStringTable) {
    PeModuleOptions options;
    options.product_version = "7.1.0";
    options.string_table_key = "040704e4";
    EXPECT_EQ(platform::read_pe_product_version(make_pe_module(options)), "7.1.0");
}

TEST(PeVersion, AbsentWithoutProductVersionOrModule) {
    PeModuleOptions options;
    options.product_version.reset();
    EXPECT_EQ(platform::read_pe_product_version(make_pe_module(options)), std::nullopt);
    EXPECT_EQ(platform::read_pe_product_version(std::string_view("MZ not a module")), std::nullopt);
    EXPECT_EQ(platform::read_pe_product_version(std::string_view()), std::nullopt);
}

TEST(PeVersion, NonAsciiVersionTextComesOutAsUtf8) {
    PeModuleOptions options;
    options.product_version = "1.0\xE9";  // one UTF-16 unit, U+00E9
    EXPECT_EQ(platform::read_pe_product_version(make_pe_module(options)), "1.0\xC3\xA9");
}

// Cut, flipped and random images never crash the reader (run under the sanitizers too).
TEST(PeVersion, SurvivesDamagedImages) {
    PeModuleOptions options;
    options.product_version = "3.4.5";
    const std::string image = make_pe_module(options);
    for (std::size_t cut = 0; cut < image.size(); cut += 7)
        (void)platform::read_pe_product_version(std::string_view(image).substr(0, cut));
    std::mt19937 random(11);
    for (int round = 0; round < 4000; ++round) {
        std::string damaged = image;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            const std::size_t at = random() % damaged.size();
            damaged[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        }
        (void)platform::read_pe_product_version(damaged);
        const std::string blob = testing::version_resource(options);
        std::string blob_damaged = blob;
        blob_damaged[random() % blob.size()] = static_cast<char>(random());
        (void)platform::product_version_of_blob(
            blob_damaged.substr(0, random() % (blob.size() + 1)));
    }
    for (int round = 0; round < 500; ++round) {
        std::string noise(random() % 2048, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        if (noise.size() > 2) noise[0] = 'M', noise[1] = 'Z';
        (void)platform::read_pe_product_version(noise);
    }
}

struct VersionCase {
    const char* output;
    int exit_code;
    std::optional<std::string> version;
};

TEST(VersionOutput, AcceptsThreePartsOrAFourthZero) {
    const VersionCase cases[] = {
        {"2.0.10", 0, "2.0.10"},
        {"2.0.10.0", 0, "2.0.10"},
        {" \t2.0.10\r\n", 0, "2.0.10"},
        {"\u00A02.0.10\u3000", 0, "2.0.10"},
        {"02.0.10", 0, "02.0.10"},
        {"2.0.10.1", 0, std::nullopt},
        {"2.0", 0, std::nullopt},
        {"2.0.10-beta", 0, std::nullopt},
        {"2.0.x", 0, std::nullopt},
        {"v2.0.10", 0, std::nullopt},
        {"2..10", 0, std::nullopt},
        {"2.0.10.00", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"2.0.10", 1, std::nullopt},
        {"\xFF"
         "2.0.10",
         0, std::nullopt},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(read_version_output({c.exit_code, false, c.output, "noise on standard error"}),
                  c.version)
            << c.output;
}

TEST(VersionScript, ReadsAModuleFileAndFailsForAMissingOne) {
    testing::TempDir dir;
    PeModuleOptions options;
    options.product_version = "1.2.3.0";
    options.filler_bytes = 100000;
    testing::write_file(dir / "m.dll", make_pe_module(options));
    const auto run = platform::run_version_script(dir / "m.dll");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "1.2.3.0");
    EXPECT_NE(platform::run_version_script(dir / "missing.dll").exit_code, 0);
    EXPECT_NE(platform::run_version_script(dir.path()).exit_code, 0);
}

TEST(ReadProductVersion, ReadsTheModuleOfABundleAndNothingElse) {
    testing::TempDir dir;
    PeModuleOptions options;
    options.product_version = "4.5.6";
    const auto bundle = dir / "Echo.vst3";
    testing::write_file(bundle / "Contents/x86_64-win/Echo.vst3", make_pe_module(options));
    EXPECT_EQ(system_package_checks().read_product_version(bundle), "4.5.6");

    // A bundle that fails its layout check gives absent before anything is read.
    testing::write_file(bundle / "Contents/Resources/extra.dll", "x");
    EXPECT_EQ(system_package_checks().read_product_version(bundle), std::nullopt);
    EXPECT_EQ(system_package_checks().read_product_version(dir / "Missing.vst3"), std::nullopt);
}

}  // namespace
}  // namespace hub::package_checks
