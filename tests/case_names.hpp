#pragma once
// Rows of a parameterised test that say what they are. A row type derives from NamedCase and
// opens with its name in plain words ("a time-out is offline"); `case_name` makes the test's name
// of it (a_time_out_is_offline), and gtest prints the row by that name instead of its bytes.
//
//   struct SizeCase : hub::testing::NamedCase { int bytes; bool fits; };
//   INSTANTIATE_TEST_SUITE_P(Table, Sizes, ::testing::Values(SizeCase{"one byte", 1, true}),
//                            hub::testing::case_name);

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace hub::testing {

struct NamedCase {
    std::string_view name;
};

// Found through the row type's base, so every row type prints its name.
template <std::derived_from<NamedCase> Case>
std::ostream& operator<<(std::ostream& out, const Case& row) {
    return out << row.name;
}

// Letters and digits stay; every other run of characters becomes one '_', none at either end.
inline std::string identifier(std::string_view words) {
    std::string out;
    bool gap = false;
    for (const char c : words) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += c;
    }
    return out;
}

inline constexpr auto case_name = [](const auto& info) { return identifier(info.param.name); };

}  // namespace hub::testing
