#pragma once
// Whether an installed version is current: semantic-version precedence on "major.minor.patch"
// with optional pre-release identifiers; a text that does not read as one gives unknown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/enums.hpp"

namespace hub::install {

struct ParsedVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
};

std::optional<ParsedVersion> parse_version_parts(std::string_view text);

records::InstallStatus compare_versions(const std::optional<std::string>& installed,
                                        const std::optional<std::string>& latest);

}  // namespace hub::install
