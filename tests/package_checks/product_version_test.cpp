// The rules applied to a module's version text, and the version of a bundle.

#include <gtest/gtest.h>

#include "package_checks/authenticode.hpp"
#include "package_checks/package_checks.hpp"
#include "package_checks/signature_verdict.hpp"
#include "support/hub_error_printer.hpp"
#include "support/pe_module.hpp"
#include "support/temp_dir.hpp"

namespace hub::package_checks {
namespace {

using testing::make_pe_module;
using testing::PeModuleOptions;

// One row: the text the version tool printed, its exit code, and the version expected back, or
// absent for a refusal.
struct VersionCase {
    const char* output;
    int exit_code;
    std::optional<std::string> version;
};

// Each run is built from the exit code, a false flag, the standard output and some text on
// standard error, which plays no part. A fourth part must be exactly "0" and is dropped. "00" and
// any other value are refused. A leading zero such as "02" is kept as written. Unicode white space
// is trimmed. A non-zero exit code, an empty output or invalid UTF-8 gives absent.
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

// The version is read from the module at Contents/x86_64-win, named like the bundle.
TEST(ReadProductVersion, ReadsTheModuleOfABundleAndNothingElse) {
    testing::TempDir dir;
    PeModuleOptions options;
    options.product_version = "4.5.6";
    const auto bundle = dir / "Echo.vst3";
    testing::write_file(bundle / "Contents/x86_64-win/Echo.vst3", make_pe_module(options));
    EXPECT_EQ(system_package_checks().read_product_version(bundle), "4.5.6");

    // A bundle that fails its layout check gives absent before anything is read.
    testing::write_file(bundle / "Contents/Resources/extra.dll", "x");
    // A missing bundle gives absent rather than an error.
    EXPECT_EQ(system_package_checks().read_product_version(bundle), std::nullopt);
    EXPECT_EQ(system_package_checks().read_product_version(dir / "Missing.vst3"), std::nullopt);
}

}  // namespace
}  // namespace hub::package_checks
