#pragma once
// The one error value of every JSON read: a text, with the place in the input where the fault
// was noticed when the read came from text (line 0 means "no place known yet").

#include <cstddef>
#include <expected>
#include <string>

namespace hub::records {

struct ReadError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // The message, followed by " at line L column C" when a place is known.
    std::string text() const;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;
using ReadStatus = std::expected<void, ReadError>;

// Syntax texts of the reader.
namespace syntax {
inline constexpr const char* EOF_VALUE = "EOF while parsing a value";
inline constexpr const char* EOF_OBJECT = "EOF while parsing an object";
inline constexpr const char* EOF_LIST = "EOF while parsing a list";
inline constexpr const char* EOF_STRING = "EOF while parsing a string";
inline constexpr const char* EXPECTED_VALUE = "expected value";
inline constexpr const char* EXPECTED_IDENT = "expected ident";
inline constexpr const char* EXPECTED_COLON = "expected `:`";
inline constexpr const char* EXPECTED_OBJECT_COMMA = "expected `,` or `}`";
inline constexpr const char* EXPECTED_LIST_COMMA = "expected `,` or `]`";
inline constexpr const char* EXPECTED_DOUBLE_QUOTE = "expected `\"`";
inline constexpr const char* KEY_MUST_BE_STRING = "key must be a string";
inline constexpr const char* TRAILING_COMMA = "trailing comma";
inline constexpr const char* TRAILING_CHARACTERS = "trailing characters";
inline constexpr const char* INVALID_NUMBER = "invalid number";
inline constexpr const char* NUMBER_OUT_OF_RANGE = "number out of range";
inline constexpr const char* INVALID_ESCAPE = "invalid escape";
inline constexpr const char* INVALID_CODE_POINT = "invalid unicode code point";
inline constexpr const char* CONTROL_CHARACTER =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* LONE_LEADING_SURROGATE = "lone leading surrogate in hex escape";
inline constexpr const char* UNEXPECTED_END_OF_HEX = "unexpected end of hex escape";
inline constexpr const char* RECURSION_LIMIT = "recursion limit exceeded";
}  // namespace syntax

}  // namespace hub::records
