#include "base/ascii.hpp"
#include "base/sha256_hex.hpp"
#include "base/white_space.hpp"
#include "download/ticket.hpp"
#include "http/url_parts.hpp"
#include "hub/build_config.hpp"

namespace hub::download {

namespace {
constexpr std::string_view HTTPS_PREFIX = "https://";
constexpr std::size_t TRUSTED_HOST_LENGTH = 32;

HubError factory_not_enabled() {
    return server_error(
        "The server has not enabled Velmar's factory-library download yet. Nothing was installed.");
}
}  // namespace

std::string trusted_download_host() {
    const std::string_view origin = build::BACKEND_BASE_URL;
    return ascii_lower(
        origin.substr(std::min(origin.size(), HTTPS_PREFIX.size()), TRUSTED_HOST_LENGTH));
}

Status validate_download_ticket(const records::Ticket& ticket,
                                std::string_view expected_content_slug, bool factory) {
    if (ticket.sha256 && !is_sha256_hex(*ticket.sha256))
        return std::unexpected(hub_error(ErrorKind::Untrusted, "The release hash is invalid."));
    if (trim_unicode_white_space(ticket.version).empty())
        return std::unexpected(hub_error(ErrorKind::Untrusted, "The release version is missing."));
    const std::uint64_t max = factory ? MAX_FACTORY_DOWNLOAD_BYTES : MAX_PLUGIN_DOWNLOAD_BYTES;
    if (ticket.byte_size == 0 || ticket.byte_size > max)
        return std::unexpected(hub_error(ErrorKind::Untrusted, "Unexpected download size."));
    if (factory) {
        if (ticket.component != "factory_library" || ticket.content_slug != expected_content_slug)
            return std::unexpected(factory_not_enabled());
    } else if (ticket.component && *ticket.component != "plugin") {
        return std::unexpected(hub_error(ErrorKind::Untrusted, "Unexpected download component."));
    }
    return {};
}

namespace {

bool is_trusted_host(std::string_view host) {
    return host.size() == TRUSTED_HOST_LENGTH && ascii_lower(host) == trusted_download_host();
}

// The link as written: the authority ends at the first "/", "?", "#" or backslash, and the host
// is what follows its last "@". Nothing but letter case is normalised.
bool written_rule_trusts(std::string_view url) {
    if (!url.starts_with(HTTPS_PREFIX)) return false;
    const std::string_view rest = url.substr(HTTPS_PREFIX.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    const std::size_t at = authority.rfind('@');
    return is_trusted_host(at == std::string_view::npos ? authority : authority.substr(at + 1));
}

// What a transfer of the link would connect to is the host libcurl reads from it, which differs
// from the written one where a backslash and "@" meet.
bool libcurl_reading_trusts(std::string_view url) {
    const auto parts = http::parse_url(url);
    return parts && parts->scheme == "https" && !parts->port && is_trusted_host(parts->host);
}

}  // namespace

bool is_trusted_download_url(std::string_view url) {
    // Followed only when both readings name the service.
    return written_rule_trusts(url) && libcurl_reading_trusts(url);
}

}  // namespace hub::download
