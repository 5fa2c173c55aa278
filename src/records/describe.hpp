#pragma once
// The words with which a read error describes the value it met and what it expected.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hub::records {

// A number as the reader met it: unsigned, negative, or with a fraction or exponent.
struct Number {
    enum class Kind { Unsigned, Negative, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

namespace met {
inline constexpr std::string_view NUL = "null";
inline constexpr std::string_view MAP = "map";
inline constexpr std::string_view SEQUENCE = "sequence";
std::string boolean(bool v);
std::string number(const Number& n);
std::string string(std::string_view s);
// The shortest decimal text that reads back as the same double, always with a "." or exponent.
std::string float_text(double v);
}  // namespace met

std::string invalid_type(std::string_view met, std::string_view expected);
std::string invalid_value(std::string_view met, std::string_view expected);
std::string invalid_length(std::size_t position, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_field(std::string_view key, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);

}  // namespace hub::records
