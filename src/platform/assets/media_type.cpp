/*
 * Maps a path's extension to a media type by a case-insensitive lookup in a fixed table, and falls
 * back to application/octet-stream.
 */
#include "platform/assets/media_type.hpp"

#include <array>
#include <utility>

#include "base/ascii.hpp"

namespace hub::platform {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> MEDIA_TYPES{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain"},
    {".wasm", "application/wasm"},
}};

}  // namespace

std::string_view media_type_for(std::string_view path) {
    auto slash = path.rfind('/');
    // Only the last path segment is searched for a dot, so "/a.b/readme" has no extension.
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    // The extension keeps its dot and is whatever follows the last one: "/x.min.JS" gives ".JS".
    auto ext = name.substr(dot);
    for (const auto& [known, type] : MEDIA_TYPES) {
        if (known.size() != ext.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < ext.size() && same; ++i) {
            // Only the path's side is lowered, which relies on every table key being lowercase
            // already.
            same = ascii_lower(ext[i]) == known[i];
        }
        if (same) return type;
    }
    return "application/octet-stream";
}

}  // namespace hub::platform
