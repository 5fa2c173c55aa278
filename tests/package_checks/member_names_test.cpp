// The member-name rules shared by plug-in and content packages.

#include "package_checks/member_names.hpp"

#include <gtest/gtest.h>

#include "support/hub_error_printer.hpp"

namespace hub::package_checks {
namespace {

constexpr const char* OUTSIDE = "That Windows download contains a path outside its plug-in bundle.";
constexpr const char* UNREADABLE = "That Windows download contains an unreadable filename.";

// One row: the raw stored name, the refusal message (or nullptr when accepted) and the path
// expected back on acceptance.
struct NameCase {
    std::string raw;
    const char* refusal;  // nullptr: accepted
    std::string path = {};
};

TEST(MemberNames, Table) {
    using namespace std::string_literals;
    // One trailing slash is stripped, so "Echo.vst3/" gives "Echo.vst3". The names refused as
    // outside are empty names, dot components, absolute paths, drive paths, backslashes, doubled
    // slashes, and a trailing dot or space. Device names are refused in any component, in any
    // letter case and with any extension. COM0, LPT10, CONSOLE and ".con" pass. Valid UTF-8
    // outside ASCII counts as outside, while invalid UTF-8 is unreadable.
    const NameCase cases[] = {
        {"Echo.vst3/Contents/x86_64-win/Echo.vst3", nullptr,
         "Echo.vst3/Contents/x86_64-win/Echo.vst3"},
        {"a/.hidden", nullptr, "a/.hidden"},
        {"Echo.vst3/", nullptr, "Echo.vst3"},
        {"COM0/LPT10/CONSOLE/.con/x", nullptr, "COM0/LPT10/CONSOLE/.con/x"},
        {"a b/c", nullptr, "a b/c"},
        {"", OUTSIDE},
        {"/", OUTSIDE},
        {"a//", OUTSIDE},
        {"a/../b", OUTSIDE},
        {"./a", OUTSIDE},
        {"a/.", OUTSIDE},
        {"/a", OUTSIDE},
        {"C:a", OUTSIDE},
        {"a\\b", OUTSIDE},
        {"a\\", OUTSIDE},
        {"a//b", OUTSIDE},
        {"a/b.", OUTSIDE},
        {"a/b ", OUTSIDE},
        {"aux.dll", OUTSIDE},
        {"Lpt1/x", OUTSIDE},
        {"nul.txt", OUTSIDE},
        {"x/Com3", OUTSIDE},
        {"CON", OUTSIDE},
        {"caf\xC3\xA9.txt", OUTSIDE},  // UTF-8, but not ASCII
        {"a\0b"s, OUTSIDE},
        {"a\0"s, OUTSIDE},
        {"caf\xE9.txt", UNREADABLE},
        {"\xFF/", UNREADABLE},
    };
    for (const NameCase& c : cases) {
        const auto result = check_package_member_name(c.raw);
        if (!c.refusal) {
            ASSERT_TRUE(result) << c.raw << ": " << result.error().message;
            EXPECT_EQ(*result, c.path);
        } else {
            ASSERT_FALSE(result) << c.raw;
            EXPECT_EQ(result.error(), hub_error(ErrorKind::Untrusted, c.refusal)) << c.raw;
        }
    }
}

// has_dot_component matches only whole "." or ".." components, not "..." or names that merely
// begin or end with a dot. has_reserved_component also counts an empty component, from a leading
// or trailing slash, as reserved. A device name followed by several extensions counts as well.
// lpt0, com10, "auxiliary" and ".aux" do not count.
TEST(MemberNames, ComponentTests) {
    EXPECT_TRUE(has_dot_component(".."));
    EXPECT_TRUE(has_dot_component("a/./b"));
    EXPECT_FALSE(has_dot_component("a/.../b"));
    EXPECT_FALSE(has_dot_component(".a/b."));
    EXPECT_TRUE(has_reserved_component("a/"));
    EXPECT_TRUE(has_reserved_component("/a"));
    EXPECT_TRUE(has_reserved_component("prn.tar.gz"));
    EXPECT_TRUE(has_reserved_component("a/lpt9"));
    EXPECT_FALSE(has_reserved_component("lpt0/com10/auxiliary"));
    EXPECT_FALSE(has_reserved_component(".aux"));
    EXPECT_EQ(outside_bundle_error(), hub_error(ErrorKind::Untrusted, OUTSIDE));
}

}  // namespace
}  // namespace hub::package_checks
