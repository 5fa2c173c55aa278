/*
 * Reads and writes installed.json in the application data folder. A read tells a missing file
 * (nothing installed) from one that cannot be read (a failure), and from one that is not UTF-8 or
 * does not parse (renamed aside, then a failure). record_install reads the whole list, drops the
 * product's earlier entries, appends the new one and writes the list back through a temporary
 * sibling.
 */
#include "install/installed_record.hpp"

#include <cstdio>
#include <string>

#include "base/paths.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"
#include "platform/files/owned_file.hpp"
#include "preferences/app_folders.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view WRITE_FAILED = "could not write the install record: ";
constexpr std::string_view READ_FAILED = "could not read the install record: ";
constexpr std::string_view NOT_UTF8 = "stream did not contain valid UTF-8";

fs::path unreadable_path(const fs::path& record) {
    fs::path kept = record;
    // replace_extension puts ".json.unreadable" in place of ".json", so installed.json is kept as
    // installed.json.unreadable beside it.
    kept.replace_extension("json.unreadable");
    return kept;
}

// Keeps the old bytes for the user and refuses; the next install starts a new record.
HubError set_aside(const fs::path& record, const std::string& reason) {
    const fs::path kept = unreadable_path(record);
    std::rename(record.c_str(), kept.c_str());
    return internal_error("The record of what is installed could not be read (" + reason +
                          "). The old file has been kept at " + path_text(kept) +
                          " \u2014 nothing on disk was changed, and installing again will "
                          "rebuild it.");
}

}  // namespace

Result<fs::path> installed_record_path(platform::AppServices&) {
    const fs::path folder = HUB_TRY(preferences::app_data_folder());
    // The folder is created on every call, so even a read makes it exist.
    HUB_TRY(create_folder(folder));
    return folder / INSTALLED_RECORD_FILE;
}

Result<std::vector<records::Installed>> read_installed_record(platform::AppServices& app) {
    const fs::path path = HUB_TRY(installed_record_path(app));
    auto text = platform::read_file(path);
    if (!text) {
        // Only a missing file means "nothing installed"; anything else would let the next write
        // drop every record the file still holds.
        if (text.error().not_found) return std::vector<records::Installed>{};
        return std::unexpected(internal_error(std::string(READ_FAILED) + text.error().description));
    }
    // Text that is not UTF-8 is set aside before parsing and reported with the same message as a
    // parse failure.
    if (!is_valid_utf8(*text)) return std::unexpected(set_aside(path, std::string(NOT_UTF8)));
    auto list = records::parse_installed_records(*text);
    if (!list) return std::unexpected(set_aside(path, list.error().text()));
    return std::move(*list);
}

Status write_installed_record(platform::AppServices& app,
                              const std::vector<records::Installed>& list) {
    const fs::path path = HUB_TRY(installed_record_path(app));
    const std::string text = records::installed_file_text(list);
    // The only record of what the Hub installed where.
    auto replaced = platform::replace_file(path, platform::temp_sibling(path), text,
                                           platform::Durability::WholeAfterCrash);
    if (!replaced)
        return std::unexpected(
            internal_error(std::string(WRITE_FAILED) + replaced.error().description));
    return {};
}

Status record_install(platform::AppServices& app, const records::Installed& installed) {
    // A read that fails, including one that moved an unparsable file aside, stops here without
    // writing, so the records are never replaced by an empty list.
    auto list = HUB_TRY(read_installed_record(app));
    // Earlier records of the same slug are dropped first, so this product ends with exactly one
    // record, the last in the file.
    remove_product_records(list, installed.product_slug);
    list.push_back(records::clone_installed(installed));
    return write_installed_record(app, list);
}

void remove_product_records(std::vector<records::Installed>& list, std::string_view slug) {
    std::erase_if(list, [&](const records::Installed& r) { return r.product_slug == slug; });
}

}  // namespace hub::install
