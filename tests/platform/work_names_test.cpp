// Work names: this process's id and the next number of the counter of that kind, and the pid read
// back from a name that an ended process may have left.

#include "platform/process/work_names.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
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

TEST(WorkNames, ReadThePidOfTheirOwnFormOnly) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> pid;
    } cases[] = {
        {"open-123-4", 123},           {"open-0-0", 0},
        {"open-123", std::nullopt},    {"open-123-", std::nullopt},
        {"open--4", std::nullopt},     {"open-12x-4", std::nullopt},
        {"open-123-4x", std::nullopt}, {"open-99999999999-1", std::nullopt},
        {"close-123-4", std::nullopt}, {"open-+1-4", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(work_name_pid(c.name, "open-"), c.pid) << c.name;
}

}  // namespace
}  // namespace hub::platform
