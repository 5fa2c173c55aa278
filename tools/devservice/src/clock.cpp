/*
 * Reads the system wall clock as Unix milliseconds or seconds, and formats seconds as UTC ISO-8601
 * text.
 */
#include "clock.hpp"

#include <chrono>
#include <ctime>

namespace devservice {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Truncating division, so 1999 ms is second 1.
std::int64_t now_s() { return now_ms() / 1000; }

std::string iso_time(std::int64_t unix_seconds) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    // gmtime_r fills the caller's tm instead of a shared static one.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace devservice
