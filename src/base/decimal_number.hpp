#pragma once
// A number written in decimal and nothing else: no blank or other character around it.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace hub {

template <typename Number>
std::optional<Number> decimal_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace hub
