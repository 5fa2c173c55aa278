#include "support/after_unlink.hpp"

#include <fcntl.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "support/next_definition.hpp"

using UnlinkAtFunction = int(int, const char*, int);

namespace hub::testing {
namespace {

struct Armed {
    std::string name;
    std::function<void()> then;
};

std::mutex ARMED_MUTEX;
std::optional<Armed> ARMED;

// The step armed for a file removal of `path`, taken off so that it runs once.
std::function<void()> take_step_for(const char* path, int flags) {
    // Null paths and folder removals never match. Only the text after the last slash is compared,
    // so removing "a/b/c" matches a step armed for "c".
    if (path == nullptr || (flags & AT_REMOVEDIR) != 0) return {};
    const char* slash = std::strrchr(path, '/');
    const char* name = slash == nullptr ? path : slash + 1;
    // The step is taken off under the lock and run after the lock is released, so a step that arms
    // another removal does not wait on this mutex.
    const std::lock_guard lock(ARMED_MUTEX);
    if (!ARMED || ARMED->name != name) return {};
    std::function<void()> then = std::move(ARMED->then);
    ARMED.reset();
    return then;
}

}  // namespace

void after_next_unlink_of(std::string name, std::function<void()> then) {
    const std::lock_guard lock(ARMED_MUTEX);
    ARMED = Armed{std::move(name), std::move(then)};
}

}  // namespace hub::testing

extern "C" int unlinkat(int folder, const char* path, int flags) {
    // The next definition of unlinkat is looked up once and kept.
    static UnlinkAtFunction* const real =
        hub::testing::next_definition<UnlinkAtFunction>("unlinkat");
    const int result = real(folder, path, flags);
    // The step runs only after a successful removal, and the real call's result is returned
    // unchanged.
    if (result == 0)
        if (const auto then = hub::testing::take_step_for(path, flags)) then();
    return result;
}
