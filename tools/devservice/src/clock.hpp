// Wall-clock helpers: token lifetimes and the timestamps in replies.
#pragma once

#include <cstdint>
#include <string>

namespace devservice {

std::int64_t now_ms();
std::int64_t now_s();
// "2025-01-31T12:00:00Z"
std::string iso_time(std::int64_t unix_seconds);

}  // namespace devservice
