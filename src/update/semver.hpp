#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts) and their order:
// pre-release identifiers rank below the plain release, build metadata does not count.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub::update {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::string build;
};

// Reads "1.2.3", "1.2.3-beta.2" or "1.2.3+build.7"; a leading "v" is accepted, as release feeds
// often write one. Nothing for any other text.
std::optional<SemVer> parse_semver(std::string_view text);

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace hub::update
