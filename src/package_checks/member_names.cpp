/*
 * Validates a ZIP member's stored name before anything is extracted. The name must be UTF-8,
 * relative and plain ASCII, with no backslash, colon or NUL. Split on "/", none of its components
 * may be empty, ".", "..", or a Windows-reserved name. Every failure except bad UTF-8 yields the
 * single outside-bundle error.
 */
#include "package_checks/member_names.hpp"

#include <array>

#include "base/utf8.hpp"

namespace hub::package_checks {

namespace {

constexpr std::string_view UNREADABLE_NAME =
    "That Windows download contains an unreadable filename.";
constexpr std::string_view OUTSIDE_BUNDLE =
    "That Windows download contains a path outside its plug-in bundle.";

// Calls `test` on every "/"-separated component (empty ones included) until it answers true.
template <class Test>
bool any_component(std::string_view name, Test test) {
    // A name with no slash is tested once as a whole; "a//b" yields an empty middle component,
    // which is_reserved refuses.
    for (;;) {
        const std::size_t slash = name.find('/');
        if (test(name.substr(0, slash))) return true;
        if (slash == std::string_view::npos) return false;
        name.remove_prefix(slash + 1);
    }
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_device_stem(std::string_view stem) {
    std::string upper;
    for (char c : stem) upper += ascii_upper(c);
    static constexpr std::array<std::string_view, 4> THREE{"CON", "PRN", "AUX", "NUL"};
    if (upper.size() == 3) {
        for (std::string_view d : THREE)
            if (upper == d) return true;
        return false;
    }
    // For example "com1" and "LPT9" are reserved, but "COM0" and "COM10" are not; only the digits
    // 1 to 9 count.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

bool is_reserved(std::string_view component) {
    if (component.empty()) return true;
    // Windows drops trailing spaces and dots from names, so "con." or "a " would not be stored as
    // written.
    if (component.back() == ' ' || component.back() == '.') return true;
    // The stem is the part before the first dot, so "nul.txt" and "aux.tar.gz" are refused like
    // bare device names.
    const std::string_view stem = component.substr(0, component.find('.'));
    return !stem.empty() && is_device_stem(stem);
}

}  // namespace

HubError outside_bundle_error() { return hub_error(ErrorKind::Untrusted, OUTSIDE_BUNDLE); }

bool has_dot_component(std::string_view name) {
    return any_component(name, [](std::string_view c) { return c == "." || c == ".."; });
}

bool has_reserved_component(std::string_view name) { return any_component(name, is_reserved); }

Result<std::string> check_package_member_name(std::string_view raw_name) {
    if (!is_valid_utf8(raw_name))
        return std::unexpected(hub_error(ErrorKind::Untrusted, UNREADABLE_NAME));
    std::string_view name = raw_name;
    // Only one trailing slash is stripped, so "a//" keeps an empty last component and is refused.
    if (name.ends_with('/')) name.remove_suffix(1);
    if (name.empty() || name.front() == '/') return std::unexpected(outside_bundle_error());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 128 and above are refused even after the UTF-8 check passed, which limits names
        // to ASCII.
        if (byte >= 128 || c == '\\' || c == ':' || c == '\0')
            return std::unexpected(outside_bundle_error());
    }
    // With "\", ":" and a leading "/" refused, what is left is a relative path of plain names
    // once no component is ".", ".." or reserved.
    if (has_dot_component(name) || has_reserved_component(name))
        return std::unexpected(outside_bundle_error());
    return std::string(name);
}

}  // namespace hub::package_checks
