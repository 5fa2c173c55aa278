#pragma once
// A pull reader over one JSON text: record readers take its tokens once, front to back, and build
// their records directly, with no document tree in between. Every fault carries the line and the
// column at which it was noticed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/try.hpp"
#include "records/describe.hpp"
#include "records/read_error.hpp"

namespace hub::records {

class JsonReader {
  public:
    // A reader starts with this many nesting levels; entering an array or object takes one.
    static constexpr int NESTING_LEVELS = 128;

    explicit JsonReader(std::string_view text) : text_(text) {}

    // Skips JSON white space and shows the next byte without taking it.
    std::optional<unsigned char> peek_ws() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return static_cast<unsigned char>(c);
            ++pos_;
        }
        return std::nullopt;
    }
    std::optional<unsigned char> peek() const {
        if (pos_ < text_.size()) return static_cast<unsigned char>(text_[pos_]);
        return std::nullopt;
    }
    void eat() { ++pos_; }
    // How many bytes of the text have been taken.
    std::size_t offset() const { return pos_; }

    // Errors placed at the last byte taken, or at the next byte.
    ReadError error(std::string message) const;
    ReadError peek_error(std::string message) const;
    // Gives an error that has no place yet the place of the last byte taken.
    ReadError fix(ReadError e) const;

    // Takes one nesting level before an array or object is entered; fails when none is left.
    [[nodiscard]] ReadStatus enter();
    void leave() { ++levels_; }

    // Reads a string whose opening quote has been taken. The view stays valid until the next
    // string is read by this reader.
    [[nodiscard]] ReadResult<std::string_view> parse_str();
    // Reads a number; for a negative one the minus sign has been taken.
    [[nodiscard]] ReadResult<Number> parse_number(bool positive);
    // Reads a number at the next byte, which is a minus sign or a digit.
    [[nodiscard]] ReadResult<Number> parse_any_number();
    // Checks the rest of a literal (null, true, false) whose first byte has been taken.
    [[nodiscard]] ReadStatus parse_ident(std::string_view rest);
    // Describes the value at the next byte for an invalid-type error, taking it if it is a scalar.
    ReadError peek_invalid_type(std::string_view expected);
    // Skips one well-formed value of any depth without building it.
    [[nodiscard]] ReadStatus ignore_value();

    // Object and array framing shared by every reader.
    [[nodiscard]] ReadStatus parse_object_colon();
    // Advances to the next key of an object: true with the key read, false at the closing brace.
    [[nodiscard]] ReadResult<std::optional<std::string_view>> next_key(bool& first);
    // Advances to the next element of an array: true when one follows, false at the bracket.
    [[nodiscard]] ReadResult<bool> next_element(bool& first);
    [[nodiscard]] ReadStatus end_map();
    [[nodiscard]] ReadStatus end_seq();

    // The one loop over an array or an object, whose opening bracket is the next byte. Each reads
    // up to the closing bracket and takes it, holding one nesting level meanwhile; a fault inside
    // gets the place of the last byte taken. `element()` reads one element; `member(key)` reads
    // the value after the key and its colon (the key's view lasts until the next string is read).
    template <class Element>
    [[nodiscard]] ReadStatus read_elements(Element&& element) {
        return read_framed(false, [&]() -> ReadStatus {
            bool first = true;
            for (;;) {
                if (!HUB_TRY(next_element(first))) return {};
                HUB_TRY(element());
            }
        });
    }
    template <class Member>
    [[nodiscard]] ReadStatus read_members(Member&& member) {
        return read_framed(true, [&]() -> ReadStatus {
            bool first = true;
            for (;;) {
                const std::optional<std::string_view> key = HUB_TRY(next_key(first));
                if (!key) return {};
                HUB_TRY(parse_object_colon());
                HUB_TRY(member(*key));
            }
        });
    }
    // The frame alone: `body()` reads what stands between the brackets.
    template <class Body>
    [[nodiscard]] ReadStatus read_framed(bool object, Body&& body) {
        HUB_TRY(enter());
        eat();
        const ReadStatus status = body();
        leave();
        ReadStatus end = object ? end_map() : end_seq();
        if (!status) return std::unexpected(fix(status.error()));
        return end;
    }
    // Nothing but white space may follow a whole text.
    [[nodiscard]] ReadStatus end();

  private:
    std::pair<std::size_t, std::size_t> position_of(std::size_t index) const;
    [[nodiscard]] ReadStatus parse_escape();
    [[nodiscard]] ReadStatus parse_unicode_escape();
    [[nodiscard]] ReadResult<std::uint16_t> decode_hex_escape();
    [[nodiscard]] ReadResult<Number> parse_tail(bool positive, std::uint64_t significand,
                                                std::size_t start);
    [[nodiscard]] ReadResult<Number> parse_float(bool positive, std::size_t start);
    [[nodiscard]] ReadStatus scan_decimal();
    [[nodiscard]] ReadStatus scan_exponent();
    [[nodiscard]] ReadStatus ignore_str();
    [[nodiscard]] ReadStatus ignore_escape();
    [[nodiscard]] ReadStatus ignore_number();

    std::string_view text_;
    std::size_t pos_ = 0;
    int levels_ = NESTING_LEVELS;
    std::string scratch_;
};

}  // namespace hub::records
