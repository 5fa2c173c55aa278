#pragma once
// The names that tell the Velmar factory library apart: its product, its content package's slug
// and kind, and the marker file its signed manifest must list.

#include <string_view>

namespace hub::package_checks {

// The only product with a factory library, and the slug of that library's ticket, staged download
// and installed record.
inline constexpr std::string_view FACTORY_PRODUCT_SLUG = "velmar";
inline constexpr std::string_view FACTORY_CONTENT_SLUG = "velmar_factory";
inline constexpr std::string_view FACTORY_PRODUCT_KIND = "sample_library";
inline constexpr std::string_view FACTORY_MARKER_NAME = "_velmar-library.json";

}  // namespace hub::package_checks
