// The tests' own helpers, where a fault hides behind the retries of the tests that use them.
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"

namespace hub::testing {
namespace {

TEST(ChildProcess, OnceItHasEndedEveryLineItWroteIsThere) {
    // The child widens its pipe (F_SETPIPE_SZ) to hold all it writes, so it ends at once, and the
    // reader thread takes nearly every line after that.
    TempDir dir;
    const std::string write_and_end =
        "fcntl(STDOUT, 1031, 1 << 20) or die $!; print \"$_\\n\" for 1 .. 100000";
    ChildProcess child({{"perl", "-e", write_and_end}, environment_with({}), dir / "err", {}});
    EXPECT_EQ(child.wait(), 0) << read_file(dir / "err");
    const auto lines = child.lines();
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines.back(), "100000");
}

}  // namespace
}  // namespace hub::testing
