#pragma once
// Asks a top-level window to close, as a window manager's close button does (WM_DELETE_WINDOW),
// so the program goes through its normal close path.

#include <string>

namespace hub::testing {

// False when the display cannot be opened or no window has that exact title.
bool request_window_close(const std::string& display, const std::string& title);

}  // namespace hub::testing
