/*
 * Parses version text as major.minor.patch, with an optional leading "v" and a "-" pre-release
 * part, and orders two parsed versions by semantic-version precedence. compare_versions turns an
 * installed and a latest string into an install status. It reports Unknown when either string
 * fails to parse, and NotInstalled or NoRelease when one of them is absent.
 */
#include "install/version_compare.hpp"

#include <charconv>
#include <compare>

#include "base/white_space.hpp"

namespace hub::install {

namespace {

// An optional single "+", then at least one digit and nothing else, fitting in 64 bits.
std::optional<std::uint64_t> unsigned_number(std::string_view text) {
    // A single leading "+" is accepted, so "+3" reads as 3.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    // The digit loop already rules out signs and other characters, so from_chars fails here only
    // on overflow, for example "18446744073709551616".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = text.find('.');
        // substr(0, npos) takes the rest of the text, so "1..2" gives "1", "", "2" and a trailing
        // dot gives an empty last part; the callers reject empty parts.
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const auto na = unsigned_number(a);
    const auto nb = unsigned_number(b);
    // Numeric identifiers compare as numbers, so "9" < "10", and rank below any alphanumeric one,
    // so "2" < "alpha"; two alphanumeric identifiers compare bytewise, so "a10" < "a9".
    if (na && nb) return *na <=> *nb;
    if (na) return std::strong_ordering::less;
    if (nb) return std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering precedence(const ParsedVersion& a, const ParsedVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release ranks above its pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (a.pre_release.empty()) return std::strong_ordering::equal;
    // When all shared identifiers are equal, the shorter list ranks lower, so 1.0.0-alpha <
    // 1.0.0-alpha.1.
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i)
        if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace

std::optional<ParsedVersion> parse_version_parts(std::string_view text) {
    text = trim_unicode_white_space(text);
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    std::string_view core = text;
    std::optional<std::string_view> pre;
    // Only the first "-" splits, so "1.2.3-rc-1" has the single pre-release identifier "rc-1"; a
    // bare trailing "-" is rejected.
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        pre = text.substr(dash + 1);
        if (pre->empty()) return std::nullopt;
    }
    const auto numbers = split_dots(core);
    if (numbers.size() != 3) return std::nullopt;
    ParsedVersion version;
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = unsigned_number(numbers[i]);
        if (!value) return std::nullopt;
        *fields[i] = *value;
    }
    if (pre) {
        for (const auto identifier : split_dots(*pre)) {
            if (identifier.empty()) return std::nullopt;
            version.pre_release.emplace_back(identifier);
        }
    }
    return version;
}

records::InstallStatus compare_versions(const std::optional<std::string>& installed,
                                        const std::optional<std::string>& latest) {
    using records::InstallStatus;
    if (!installed) return InstallStatus::NotInstalled;
    if (!latest) return InstallStatus::NoRelease;
    const auto have = parse_version_parts(*installed);
    const auto want = parse_version_parts(*latest);
    if (!have || !want) return InstallStatus::Unknown;
    // An installed version equal to or newer than the latest counts as up to date; installed 2.0.0
    // against latest 1.9.9 gives UpToDate.
    return precedence(*have, *want) < 0 ? InstallStatus::UpdateAvailable : InstallStatus::UpToDate;
}

}  // namespace hub::install
