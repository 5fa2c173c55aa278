// Version precedence: the status update_state reports for an installed and a latest version.

#include "install/version_compare.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace hub::install {
namespace {

using records::InstallStatus;

// One table row: the installed version (absent when nothing is installed), the latest release
// (absent when there is none) and the status compare_versions must give. The row's name comes from
// NamedCase and is turned into the test name by case_name.
struct CompareCase : hub::testing::NamedCase {
    std::optional<std::string> installed;
    std::optional<std::string> latest;
    InstallStatus status;
};

class CompareVersions : public ::testing::TestWithParam<CompareCase> {};

// When a comparison fails, the message prints "none" for an absent side, so a failing row can be
// read without its name.
TEST_P(CompareVersions, GivesTheStatus) {
    const auto& c = GetParam();
    EXPECT_EQ(compare_versions(c.installed, c.latest), c.status)
        << c.installed.value_or("none") << " vs " << c.latest.value_or("none");
}

// Twenty nines is more than the largest 64-bit value. The table expects a pre-release identifier
// this long still to rank below "a". An overflowing core part, in contrast, gives Unknown.
const std::string TWENTY_NINES(20, '9');

// The table fixes several rules. A missing install gives NotInstalled even when no release exists.
// A version needs exactly three core parts. A newer install counts as UpToDate. Core parts order
// as numbers, so 1.9 is below 1.10. Pre-release identifiers are compared one by one, and numeric
// ones come before alphanumeric ones. A leading zero, a lower-case "v" and a leading "+" are
// accepted, but "V" is not. Unicode white space is trimmed. Build metadata and empty pre-release
// identifiers give Unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareVersions,
    ::testing::Values(
        CompareCase{"not installed", std::nullopt, "1.0.0", InstallStatus::NotInstalled},
        CompareCase{"not installed and no release", std::nullopt, std::nullopt,
                    InstallStatus::NotInstalled},
        CompareCase{"no release", "1.0.0", std::nullopt, InstallStatus::NoRelease},
        CompareCase{"two part version", "1.0", "1.0.0", InstallStatus::Unknown},
        CompareCase{"four part version", "1.0.0.0", "1.0.0", InstallStatus::Unknown},
        CompareCase{"newer patch", "1.2.3", "1.2.4", InstallStatus::UpdateAvailable},
        CompareCase{"older than installed", "1.3.0", "1.2.9", InstallStatus::UpToDate},
        CompareCase{"same version", "1.2.3", "1.2.3", InstallStatus::UpToDate},
        CompareCase{"numeric not textual order", "1.9.0", "1.10.0", InstallStatus::UpdateAvailable},
        CompareCase{"pre release before release", "1.0.0-beta", "1.0.0",
                    InstallStatus::UpdateAvailable},
        CompareCase{"release after pre release", "1.0.0", "1.0.0-rc.1", InstallStatus::UpToDate},
        CompareCase{"numeric pre release parts", "1.0.0-rc.2", "1.0.0-rc.10",
                    InstallStatus::UpdateAvailable},
        CompareCase{"shorter pre release first", "1.0.0-alpha", "1.0.0-alpha.1",
                    InstallStatus::UpdateAvailable},
        CompareCase{"numeric before alphanumeric", "1.0.0-1", "1.0.0-alpha",
                    InstallStatus::UpdateAvailable},
        CompareCase{"empty pre release", "1.2.3-", "1.2.3", InstallStatus::Unknown},
        CompareCase{"build metadata", "1.2.3+build", "1.2.3", InstallStatus::Unknown},
        CompareCase{"leading zero", "01.2.3", "1.2.3", InstallStatus::UpToDate},
        CompareCase{"hyphen inside pre release", "1.0.0-rc-1", "1.0.0-rc-2",
                    InstallStatus::UpdateAvailable},
        CompareCase{"empty pre release part", "1.0.0-a..b", "1.0.0", InstallStatus::Unknown},
        CompareCase{"pre release starting with plus", "1.0.0-+1", "1.0.0-2",
                    InstallStatus::UpdateAvailable},
        CompareCase{"long numeric pre release", "1.0.0-" + TWENTY_NINES, "1.0.0-a",
                    InstallStatus::UpdateAvailable},
        CompareCase{"later pre release installed", "1.0.0-b", "1.0.0-a", InstallStatus::UpToDate},
        CompareCase{"v prefix", "v1.2.3", "1.2.3", InstallStatus::UpToDate},
        CompareCase{"capital V prefix", "V1.2.3", "1.2.3", InstallStatus::Unknown},
        CompareCase{"unicode white space around", " \t1.2.3\u00A0\n", "\u20031.2.4 ",
                    InstallStatus::UpdateAvailable},
        CompareCase{"plus prefix", "+1.2.3", "1.2.3", InstallStatus::UpToDate},
        CompareCase{"letter in a part", "1.2.x", "1.2.3", InstallStatus::Unknown},
        CompareCase{"part past u64", "18446744073709551615.0.0", "18446744073709551616.0.0",
                    InstallStatus::Unknown}),
    hub::testing::case_name);

TEST(ParseVersionParts, KeepsPreReleaseIdentifiersAsWritten) {
    // Only dots split pre-release identifiers, so "+7" keeps its plus and "x-y" stays whole. The
    // "v" prefix is dropped, and "01" becomes the number 1.
    const auto parsed = parse_version_parts("v2.01.3-rc.+7.x-y");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->major, 2u);
    EXPECT_EQ(parsed->minor, 1u);
    EXPECT_EQ(parsed->patch, 3u);
    EXPECT_EQ(parsed->pre_release, (std::vector<std::string>{"rc", "+7", "x-y"}));
}

}  // namespace
}  // namespace hub::install
