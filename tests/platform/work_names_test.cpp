// Work names: this process's id and the next number of the counter of that kind.

#include "platform/process/work_names.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace hub::platform {
namespace {

TEST(WorkNames, NameThisProcessAndTheNextNumberOfTheirOwnCounter) {
    std::atomic<std::uint64_t> verify{7};
    std::atomic<std::uint64_t> partial{0};
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(process_work_name(".verify-", verify), ".verify-" + pid + "-7");
    EXPECT_EQ(process_work_name(".verify-", verify), ".verify-" + pid + "-8");
    EXPECT_EQ(process_work_tag(partial, '.'), pid + ".0");
    EXPECT_EQ(process_work_tag(verify), pid + "-9");
}

}  // namespace
}  // namespace hub::platform
