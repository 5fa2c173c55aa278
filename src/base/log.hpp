#pragma once
// The one writer of diagnostic lines: standard error, one whole line per write.

#include <string_view>

namespace hub {

// Writes `text` and a line end in one write and flushes, so that lines of other threads never
// mix in.
void log_line(std::string_view text);
// The same for a line made of two parts.
void log_line(std::string_view prefix, std::string_view detail);

}  // namespace hub
