#pragma once
// Names of work folders and partial files that no other running copy of this program can pick:
// this process's id and the next number of a counter kept for that kind of name.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace hub::platform {

// "{pid}{separator}{n}" for this process, `n` the next value of `counter`; distinct for
// concurrent callers.
std::string process_work_tag(std::atomic<std::uint64_t>& counter, char separator = '-');

// "{prefix}{pid}-{n}" (process_work_tag after `prefix`).
std::string process_work_name(std::string_view prefix, std::atomic<std::uint64_t>& counter);

}  // namespace hub::platform
