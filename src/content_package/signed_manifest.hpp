#pragma once
// The signed manifest document "ZORVA-CONTENT.ps1": a script file whose only content is a comment
// holding the JSON manifest, followed by the script signature block. Parsing applies the layout
// and every rule a content manifest must meet for the product it is expected to describe.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/hub_error.hpp"
#include "records/manifest.hpp"

namespace hub::content_package {

inline constexpr std::string_view SIGNED_MANIFEST_NAME = "ZORVA-CONTENT.ps1";
inline constexpr std::uint64_t MAX_MANIFEST_BYTES = 16'777'216;
inline constexpr std::size_t MAX_MANIFEST_ENTRIES = 50'000;
inline constexpr std::uint64_t MAX_MEMBER_BYTES = 536'870'912;
inline constexpr std::uint64_t MAX_CONTENT_TOTAL_BYTES = 68'719'476'736;
inline constexpr std::array<std::string_view, 6> CONTENT_MEMBER_EXTENSIONS{
    "wav", "csv", "flac", "json", "qorinpreset", "qorincategory"};

[[nodiscard]] Result<records::Manifest> parse_signed_manifest(std::string_view text,
                                                              std::string_view expected_slug);

}  // namespace hub::content_package
