#pragma once
// Answers the page's requests from the embedded file table.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/asset_table.hpp"
#include "platform/platform_error.hpp"

namespace hub::platform {

struct ServedFile {
    std::string path;  // the table entry that answered
    std::string body;
    std::string media_type;
    std::optional<std::string> content_security_policy;  // HTML pages only
};

// The entry that answers `path`: the path itself, then with ".html" appended, then followed by
// "/index.html", and last "/index.html". Null only when the table has no index.html.
const EmbeddedFile* resolve_request_path(const AssetTable& table, std::string_view path);

// The response to a request for `path` (already percent-decoded, without query), HTML pages
// carrying `policy` extended with the table's script hashes for that page.
[[nodiscard]] std::expected<ServedFile, PlatformError> serve_request(const AssetTable& table,
                                                                     std::string_view path,
                                                                     std::string_view policy);

}  // namespace hub::platform

namespace hub::platform {

// The request path with its %XX escapes decoded; a malformed escape stays as it is.
std::string decode_request_path(std::string_view raw);

}  // namespace hub::platform
