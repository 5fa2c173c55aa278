// Paths compared as paths, the way recorded paths are matched against paths on disk.

#include "install/path_compare.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace hub::install {
namespace {

struct PathCase : hub::testing::NamedCase {
    std::string a;
    std::string b;
    bool same;
    bool a_inside_b;
};

class PathComparison : public ::testing::TestWithParam<PathCase> {};

// Each row runs both same_path and path_inside on the same pair. Equal paths also count as inside,
// so every row with same true also has a_inside_b true, as "identical" and "trailing slash" show.
TEST_P(PathComparison, ComparesComponents) {
    const auto& c = GetParam();
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(path_inside(c.a, c.b), c.a_inside_b) << c.a << " in " << c.b;
}

// Worked rows: "/a//b/./c" equals "\\a\\b\\c" once doubled slashes, "." and backslashes are
// dropped. "/a/../b" is not "/b", so ".." is compared as written, not resolved. "/a/bc" is not
// inside "/a/b" because containment goes by whole components, not string prefix. Case counts, and
// a relative path never equals an absolute one.
INSTANTIATE_TEST_SUITE_P(
    Table, PathComparison,
    ::testing::Values(PathCase{"identical", "/a/b", "/a/b", true, true},
                      PathCase{"doubled slash dot and backslashes", "/a//b/./c", "\\a\\b\\c", true,
                               true},
                      PathCase{"trailing slash", "/a/b/", "/a/b", true, true},
                      PathCase{"different case", "/a/B", "/a/b", false, false},
                      PathCase{"relative against absolute", "a/b", "/a/b", false, false},
                      PathCase{"child", "/a/b/c", "/a/b", false, true},
                      PathCase{"sibling sharing a prefix", "/a/bc", "/a/b", false, false},
                      PathCase{"parent segment", "/a/../b", "/b", false, false},
                      PathCase{"drive letter child", "C:\\x\\y", "C:/x", false, true}),
    hub::testing::case_name);

}  // namespace
}  // namespace hub::install
