/*
 * Writes diagnostic lines to standard error, building each whole line first and then writing and
 * flushing it once.
 */
#include "base/log.hpp"

#include <cstdio>
#include <string>

namespace hub {

void log_line(std::string_view prefix, std::string_view detail) {
    std::string line;
    line.reserve(prefix.size() + detail.size() + 1);
    line.append(prefix).append(detail).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void log_line(std::string_view text) { log_line(text, {}); }

}  // namespace hub
