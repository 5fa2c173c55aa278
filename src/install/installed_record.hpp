#pragma once
// installed.json: the program's own record of what it has put on this computer. Read afresh for
// every question, never rewritten in place, and moved aside (not overwritten) when it cannot be
// parsed.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "records/install_records.hpp"

namespace hub::install {

inline constexpr std::string_view INSTALLED_RECORD_FILE = "installed.json";

// The application data folder (created when missing) joined with installed.json.
[[nodiscard]] Result<std::filesystem::path> installed_record_path(platform::AppServices& app);

// Every record in file order; empty when there is no installed.json. A file that exists but
// cannot be read fails without writing anything; one that cannot be parsed (not UTF-8 included)
// is moved to installed.json.unreadable and the read fails.
[[nodiscard]] Result<std::vector<records::Installed>> read_installed_record(
    platform::AppServices& app);

// Replaces installed.json with `list` through a temporary sibling.
[[nodiscard]] Status write_installed_record(platform::AppServices& app,
                                            const std::vector<records::Installed>& list);

// Drops the product's earlier records, appends `installed` and writes the file.
[[nodiscard]] Status record_install(platform::AppServices& app,
                                    const records::Installed& installed);

// Removes every record whose slug equals `slug` byte for byte, keeping the others' order.
void remove_product_records(std::vector<records::Installed>& list, std::string_view slug);

}  // namespace hub::install
