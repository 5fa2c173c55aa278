#include "platform/process/work_names.hpp"

#include <charconv>
#include <system_error>

#include "platform/process/process_id.hpp"

namespace hub::platform {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string process_work_tag(std::atomic<std::uint64_t>& counter, char separator) {
    const std::uint64_t number = counter.fetch_add(1, std::memory_order_relaxed);
    return std::to_string(current_process_id()) + separator + std::to_string(number);
}

std::string process_work_name(std::string_view prefix, std::atomic<std::uint64_t>& counter) {
    return std::string(prefix) + process_work_tag(counter);
}

std::optional<std::uint32_t> work_name_pid(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view pid = name.substr(0, dash);
    if (!all_digits(pid) || !all_digits(name.substr(dash + 1))) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (error != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
    return value;
}

}  // namespace hub::platform
