#pragma once
// Names table-driven cases by their row number, so test names stay short and stable.
#include <string>

namespace hub::testing {
inline constexpr auto case_index = [](const auto& info) {
    return "row" + std::to_string(info.index);
};
}
