/*
 * Appends JSON to a caller's string as values are written. counts_ holds one member count per open
 * container, and after_key_ marks that the next value belongs to the key just written. Callers
 * must pair each begin with its end and write a key before each object value.
 */
#include "records/json_writer.hpp"

#include <charconv>

namespace hub::records {

void JsonWriter::newline_indent(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;
    // Every member but the first gets a comma.
    if (counts_.back()++ > 0) out_ += ',';
    // Indents two spaces per open container; the second element of a top-level array gets ",\n  ".
    if (pretty_) newline_indent(counts_.size());
}

void JsonWriter::open(char bracket) {
    before_value();
    out_ += bracket;
    counts_.push_back(0);
}

void JsonWriter::close(char bracket) {
    // An empty container closes as "[]" or "{}" on the same line.
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (pretty_ && !empty) newline_indent(counts_.size());
    out_ += bracket;
}

void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::unsigned_number(std::uint64_t value) {
    before_value();
    char buf[24];
    // 24 bytes hold any 64-bit value: at most 20 digits and a sign.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, end);
}

void JsonWriter::signed_number(std::int64_t value) {
    before_value();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, end);
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

void JsonWriter::raw(std::string_view json) {
    before_value();
    out_ += json;
}

}  // namespace hub::records
