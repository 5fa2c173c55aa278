#pragma once
// Writes JSON in one of two layouts: compact (command results, event payloads) or pretty
// (the program's own files: two-space indent, no line feed after the last bracket).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_quote.hpp"

namespace hub::records {

class JsonWriter {
  public:
    enum class Layout { Compact, Pretty };

    explicit JsonWriter(std::string& out, Layout layout = Layout::Compact)
        : out_(out), pretty_(layout == Layout::Pretty) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view name);

    void string(std::string_view text);
    void boolean(bool value);
    void unsigned_number(std::uint64_t value);
    void signed_number(std::int64_t value);
    void null();
    // Appends text that is already JSON, such as a nested record written elsewhere.
    void raw(std::string_view json);

  private:
    void open(char bracket);
    void close(char bracket);
    void before_value();
    void newline_indent(std::size_t depth);

    std::string& out_;
    bool pretty_;
    // Members written so far in each open container.
    std::vector<std::size_t> counts_;
    bool after_key_ = false;
};

}  // namespace hub::records
