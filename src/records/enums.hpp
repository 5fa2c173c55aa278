/*
 * Defines the record enumerations and, for each one, the EnumTraits table that the generic codec
 * in field_table.hpp uses to read and write it as a string. A variant's position in its names
 * array is its numeric value, so reading "light" gives Theme::Light and writing Location::Content
 * gives "content".
 */
#pragma once
// The enumerations of the records, each written as its lower-case name.

#include <array>
#include <string_view>

#include "records/field_table.hpp"

namespace hub::records {

enum class Theme { Dark, Light, System };
enum class Location { Download, Plugin, Content };
enum class ItemKind { Plugin, Content };
enum class BundleFormat { Vst3, Au };
enum class InstallStatus { NotInstalled, UpToDate, UpdateAvailable, NoRelease, Unknown };

// Each names array must keep its enum's declaration order and count, because enum_name indexes it
// by the enumerator's value and a reorder would swap the written strings.
template <>
struct EnumTraits<Theme> {
    static constexpr std::string_view name = "Theme";
    static constexpr std::array<std::string_view, 3> names{"dark", "light", "system"};
};
template <>
struct EnumTraits<Location> {
    static constexpr std::string_view name = "Location";
    static constexpr std::array<std::string_view, 3> names{"download", "plugin", "content"};
};
template <>
struct EnumTraits<ItemKind> {
    static constexpr std::string_view name = "ItemKind";
    static constexpr std::array<std::string_view, 2> names{"plugin", "content"};
};
template <>
struct EnumTraits<BundleFormat> {
    static constexpr std::string_view name = "BundleFormat";
    static constexpr std::array<std::string_view, 2> names{"vst3", "au"};
};
template <>
struct EnumTraits<InstallStatus> {
    static constexpr std::string_view name = "InstallStatus";
    static constexpr std::array<std::string_view, 5> names{
        "not_installed", "up_to_date", "update_available", "no_release", "unknown"};
};

// Returns nullopt rather than an error for a name with no exact match, so "Dark" gives no Theme.
inline std::optional<Theme> theme_variant(std::string_view name) {
    return enum_variant<Theme>(name);
}
inline std::optional<Location> location_variant(std::string_view name) {
    return enum_variant<Location>(name);
}

}  // namespace hub::records
