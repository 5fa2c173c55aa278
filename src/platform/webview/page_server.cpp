/*
 * Turns a request path into a served file from the embedded table: the path is resolved to an
 * entry with an index.html fallback, the entry is decompressed, and HTML pages get a content
 * security policy listing the table's script hashes. Percent-decoding of raw request paths is kept
 * separate and is expected to run before resolution.
 */
#include "platform/webview/page_server.hpp"

#include <vector>

#include "base/try.hpp"
#include "platform/webview/content_policy.hpp"

namespace hub::platform {

const EmbeddedFile* resolve_request_path(const AssetTable& table, std::string_view path) {
    constexpr std::string_view INDEX = "/index.html";
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.empty() || path == "/") return find_file(table, INDEX);
    const std::string base(path);
    for (const auto& candidate : {base, base + ".html", base + std::string(INDEX)})
        if (const auto* file = find_file(table, candidate)) return file;
    return find_file(table, INDEX);
}

std::expected<ServedFile, PlatformError> serve_request(const AssetTable& table,
                                                       std::string_view path,
                                                       std::string_view policy) {
    const auto* file = resolve_request_path(table, path);
    if (!file) return std::unexpected(PlatformError{"the embedded front end has no index.html"});
    std::string body = HUB_TRY(decompress(*file));
    ServedFile served{std::string(file->path), std::move(body), std::string(file->media_type),
                      std::nullopt};
    // Only HTML gets a policy: hashes allowed on every page come first, then those of this page's
    // own scripts.
    if (file->media_type == "text/html") {
        std::vector<std::string_view> sources(table.every_page_hashes.begin(),
                                              table.every_page_hashes.end());
        for (auto h : page_script_hashes(table, file->path)) sources.push_back(h);
        served.content_security_policy = with_script_sources(policy, sources);
    }
    return served;
}

}  // namespace hub::platform

namespace hub::platform {

std::string decode_request_path(std::string_view raw) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two hex digits after the '%': "/a%20b" becomes "/a b", while "%zz" or a
        // '%' ending the text is copied unchanged.
        if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
            out += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

}  // namespace hub::platform
