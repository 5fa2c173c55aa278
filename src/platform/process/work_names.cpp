/*
 * Builds names unique among running copies of the program by joining this process's id to the next
 * value of a caller-owned counter.
 */
#include "platform/process/work_names.hpp"

#include "platform/process/process_id.hpp"

namespace hub::platform {

std::string process_work_tag(std::atomic<std::uint64_t>& counter, char separator) {
    // Relaxed ordering is enough: the counter only has to hand each caller a distinct number. With
    // pid 4321 and the counter at 7, the tag is "4321-7" and the counter becomes 8.
    const std::uint64_t number = counter.fetch_add(1, std::memory_order_relaxed);
    return std::to_string(current_process_id()) + separator + std::to_string(number);
}

std::string process_work_name(std::string_view prefix, std::atomic<std::uint64_t>& counter) {
    // With prefix "tmp-" and that counter, this gives "tmp-4321-7".
    return std::string(prefix) + process_work_tag(counter);
}

}  // namespace hub::platform
