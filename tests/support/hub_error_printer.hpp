#pragma once
// Lets GoogleTest print a HubError as its debug form in failure messages.

#include <ostream>

#include "base/hub_error.hpp"

namespace hub {

inline void PrintTo(const HubError& error, std::ostream* os) { *os << hub_error_debug(error); }

}  // namespace hub
