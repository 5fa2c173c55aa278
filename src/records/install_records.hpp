#pragma once
// What the program has put on this computer: one record per installed product, kept in
// installed.json. Older files named a single bundle with bundle_name and bundle_id; they are
// read through StoredInstalled and converted at once.

#include <optional>
#include <string>
#include <vector>

#include "records/enums.hpp"
#include "records/field_table.hpp"

namespace hub::records {

struct Bundle {
    std::string name;
    std::string id;
    std::string path;
    BundleFormat format = BundleFormat::Vst3;
};

struct Installed {
    std::string product_slug;
    ItemKind kind = ItemKind::Plugin;
    std::vector<Bundle> bundles;
    std::vector<std::string> files;
    std::string version;
    std::string path;
};

struct StoredInstalled {
    std::string product_slug;
    ItemKind kind = ItemKind::Plugin;
    std::vector<Bundle> bundles;
    std::optional<std::string> bundle_name;
    std::optional<std::string> bundle_id;
    std::vector<std::string> files;
    std::string version;
    std::string path;
};

template <>
struct RecordTraits<Bundle> {
    static constexpr std::string_view name = "Bundle";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&Bundle::name>("name"),
        field<&Bundle::id>("id"),
        field<&Bundle::path>("path"),
        field<&Bundle::format>("format"),
    };
};

template <>
struct RecordTraits<Installed> {
    static constexpr std::string_view name = "Installed";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&Installed::product_slug>("product_slug"), field<&Installed::kind>("kind"),
        field<&Installed::bundles>("bundles"),           field<&Installed::files>("files"),
        field<&Installed::version>("version"),           field<&Installed::path>("path"),
    };
};

template <>
struct RecordTraits<StoredInstalled> {
    static constexpr std::string_view name = "StoredInstalled";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&StoredInstalled::product_slug>("product_slug"),
        field<&StoredInstalled::kind>("kind", FieldKind::Defaulted),
        field<&StoredInstalled::bundles>("bundles", FieldKind::Defaulted),
        field<&StoredInstalled::bundle_name>("bundle_name", FieldKind::Defaulted),
        field<&StoredInstalled::bundle_id>("bundle_id", FieldKind::Defaulted),
        field<&StoredInstalled::files>("files", FieldKind::Defaulted),
        field<&StoredInstalled::version>("version"),
        field<&StoredInstalled::path>("path"),
    };
};

// Turns a stored record into an Installed, converting the older single-bundle keys.
Installed installed_from_stored(StoredInstalled stored);
// Reads installed.json: a list of stored records, each converted as soon as it is read.
[[nodiscard]] ReadResult<std::vector<Installed>> parse_installed_records(std::string_view text);
// installed.json as the program writes it: a pretty list.
std::string installed_file_text(const std::vector<Installed>& records);

std::string write_installed_json(const Installed& record);
Installed clone_installed(const Installed& record);

// The extension of a name read as a Windows path ("\" and "/" both separate), if it has one.
std::optional<std::string_view> windows_path_extension(std::string_view path);

}  // namespace hub::records
