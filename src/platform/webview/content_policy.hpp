#pragma once
// The page's content-security policies and where the page comes from.

#include <span>
#include <string>
#include <string_view>

namespace hub::platform {

inline constexpr std::string_view PRODUCTION_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src "
    "'self'; "
    "connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; form-action "
    "'none'; "
    "frame-ancestors 'none'";

inline constexpr std::string_view DEVELOPMENT_POLICY =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost "
    "ws://localhost:1420 http://localhost:1420; object-src 'none'; base-uri 'none'; "
    "frame-ancestors 'none'";

inline constexpr std::string_view DEV_SERVER_URL = "http://localhost:1420/";
// The embedded page's own URI scheme and origin.
inline constexpr std::string_view PAGE_SCHEME = "zorva";
inline constexpr std::string_view PAGE_ORIGIN = "zorva://localhost";

// Embedded: the build's file table under PRODUCTION_POLICY. DevServer: the front end's development
// server under DEVELOPMENT_POLICY, for a development build of the front end only.
enum class PageSource { Embedded, DevServer };

// Chosen when the layer is built: DevServer only with -DHUB_UI_DEV_SERVER=ON.
PageSource build_page_source();

// `policy` with `sources` appended to its script-src directive (added when it has none); the
// directives keep their order.
std::string with_script_sources(std::string_view policy, std::span<const std::string_view> sources);

}  // namespace hub::platform
