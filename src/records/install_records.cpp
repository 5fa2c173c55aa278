/*
 * Converts installed.json records from their stored form, reads and writes that file's list, and
 * finds a name's extension. installed_from_stored keeps a record's bundles list as it is, and only
 * when that list is empty for a plugin does it build one Bundle from the older bundle_name and
 * bundle_id, taking the format from the name's extension.
 */
#include "records/install_records.hpp"

#include "base/try.hpp"

namespace hub::records {

std::optional<std::string_view> windows_path_extension(std::string_view path) {
    // The last component that is neither empty nor ".".
    std::string_view last;
    std::size_t end = path.size();
    for (;;) {
        const std::size_t sep =
            path.find_last_of("\\/", end == 0 ? std::string_view::npos : end - 1);
        const std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            last = part;
            break;
        }
        if (sep == std::string_view::npos) return std::nullopt;
        end = sep;
    }
    // ".." has no extension, and neither does a name with no dot or with only a leading one, such
    // as .hidden.
    if (last == "..") return std::nullopt;
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return last.substr(dot + 1);
}

Installed installed_from_stored(StoredInstalled stored) {
    Installed out;
    out.product_slug = std::move(stored.product_slug);
    out.kind = stored.kind;
    out.files = std::move(stored.files);
    out.version = std::move(stored.version);
    out.path = std::move(stored.path);
    // A non-empty bundles list, or a Content item, is kept as it is, and the older keys are then
    // ignored.
    if (!stored.bundles.empty() || stored.kind == ItemKind::Content) {
        out.bundles = std::move(stored.bundles);
        return out;
    }
    if (!stored.bundle_name || !stored.bundle_id) return out;
    const auto extension = windows_path_extension(*stored.bundle_name);
    std::optional<BundleFormat> format;
    // The match is exact, so Synth.VST3 gives no format and the record keeps no bundle.
    if (extension == "vst3") format = BundleFormat::Vst3;
    if (extension == "component") format = BundleFormat::Au;
    if (!format) return out;
    // The built bundle takes the record's own path.
    out.bundles.push_back(
        Bundle{std::move(*stored.bundle_name), std::move(*stored.bundle_id), out.path, *format});
    return out;
}

ReadResult<std::vector<Installed>> parse_installed_records(std::string_view text) {
    JsonReader r(text);
    std::vector<Installed> records;
    HUB_TRY(read_list<StoredInstalled>(r, records, installed_from_stored));
    HUB_TRY(r.end());
    return records;
}

std::string installed_file_text(const std::vector<Installed>& records) {
    return to_json(records, JsonWriter::Layout::Pretty);
}

std::string write_installed_json(const Installed& record) { return to_json(record); }

Installed clone_installed(const Installed& record) { return record; }

}  // namespace hub::records
