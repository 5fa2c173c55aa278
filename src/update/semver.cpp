/*
 * Parses semantic version text into SemVer and orders two versions. Parsing first takes the build
 * part after the first '+' and then the pre-release after the first '-'. It then requires exactly
 * three numeric core parts. compare_semver relies on parsing having refused leading zeros in
 * numeric identifiers.
 */
#include "update/semver.hpp"

#include <algorithm>
#include <charconv>

namespace hub::update {

namespace {

bool is_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_identifier(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A numeric part: digits, no leading zero unless it is "0".
std::optional<std::uint64_t> number(std::string_view text) {
    // This rejects "01" and "00"; from_chars also fails on values beyond 64 bits, so those give
    // nothing too.
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", which the callers then refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_num = is_digits(a);
    const bool b_num = is_digits(b);
    if (a_num && b_num) {
        // Without leading zeros, the longer numeric string is the larger number, so "9" ranks
        // below "10".
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // Numeric identifiers rank below alphanumeric ones, so "2" ranks below "beta".
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
    SemVer version;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const auto build = text.substr(plus + 1);
        for (auto part : split(build, '.'))
            if (!is_identifier(part)) return std::nullopt;
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // The first '-' begins the pre-release, so later hyphens stay inside identifiers: "1.2.3-rc-1"
    // has the single identifier "rc-1".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto part : split(text.substr(dash + 1), '.')) {
            if (!is_identifier(part) || (is_digits(part) && !number(part))) return std::nullopt;
            version.pre_release.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    // For example, "v1.2.3-beta.2+build.7" reaches this line as "1.2.3", with pre-release "beta"
    // and "2" and build "build.7".
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = number(core[0]);
    const auto minor = number(core[1]);
    const auto patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release ranks above every pre-release of the same version.
    if (a.pre_release.empty() || b.pre_release.empty())
        return a.pre_release.empty() <=> b.pre_release.empty();
    // When one identifier list is a prefix of the other, the shorter one ranks lower, so
    // "1.0.0-alpha" comes before "1.0.0-alpha.1".
    const auto n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace hub::update
