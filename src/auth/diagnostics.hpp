#pragma once
// One diagnostic line on standard error.

#include <string_view>

namespace hub::auth {

// Writes `prefix`, `detail` and a line end in one write, so lines of other threads never mix in.
void log_line(std::string_view prefix, std::string_view detail);

}  // namespace hub::auth
