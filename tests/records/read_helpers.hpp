#pragma once
#include <string>
#include <string_view>

#include "records/field_table.hpp"

namespace hub::records::testing {

// The reader's full error text for a whole text, or "ok" when it reads.
template <class T>
std::string read_outcome(std::string_view text) {
    auto result = parse_whole<T>(text);
    return result ? std::string("ok") : result.error().text();
}

}  // namespace hub::records::testing
