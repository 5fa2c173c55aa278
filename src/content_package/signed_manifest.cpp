/*
 * Checks the layout of the signed manifest text, then the rules on its parsed JSON. The text is
 * normalized and split into header, JSON body and signature tail. The JSON is parsed only once the
 * tail looks like a signature block. Product, version, entry list, per-member rules and size
 * totals are then checked in that order, each failure mapped to its own message.
 */
#include "content_package/signed_manifest.hpp"

#include <algorithm>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/product_slug.hpp"
#include "base/sha256_hex.hpp"
#include "content_package/content_errors.hpp"
#include "package_checks/factory_names.hpp"

namespace hub::content_package {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view HEADER = "<# ZORVA-CONTENT-V1\n";
constexpr std::string_view JSON_END = "\n#>";
constexpr std::string_view SIGNATURE_BEGIN = "# SIG # Begin signature block\n";
constexpr std::string_view SIGNATURE_END = "# SIG # End signature block";
constexpr std::size_t MIN_SIGNATURE_BLOCK_BYTES = 30;
constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

// Drops every leading BYTE_ORDER_MARK and each carriage return directly before a line feed; a lone
// one stays, so "a\r\nb\rc" becomes "a\nb\rc".
std::string normalized_line_ends(std::string_view text) {
    while (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(WHITE_SPACE);
    return text.substr(first, last - first + 1);
}

// Trims the tail, requires the begin and end markers at its edges, then walks it line by line:
// blank lines pass, and any other line must start with '#'.
bool is_signature_block(std::string_view tail) {
    const std::string_view block = trimmed(tail);
    if (block.size() < MIN_SIGNATURE_BLOCK_BYTES || !block.starts_with(SIGNATURE_BEGIN) ||
        !block.ends_with(SIGNATURE_END))
        return false;
    std::string_view rest = block;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with('#') && !trimmed(line).empty()) return false;
    }
    return true;
}

// Accepts 1 to 64 ASCII letters, digits, dots and hyphens, such as "2.10.0-rc1"; an empty string,
// or one holding a space or '+', fails.
bool is_version(std::string_view version) {
    return !version.empty() && version.size() <= 64 && std::ranges::all_of(version, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

// The text after the last "." of the last component; none for ".name" or a name without a dot.
std::string_view extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

// The comparison is exact, so "kit/Snare.WAV" is refused while "kit/Snare.wav" passes.
bool allowed_extension(std::string_view path) {
    const std::string_view ext = extension(path);
    return !ext.empty() &&
           std::ranges::find(CONTENT_MEMBER_EXTENSIONS, ext) != CONTENT_MEMBER_EXTENSIONS.end();
}

}  // namespace

Result<records::Manifest> parse_signed_manifest(std::string_view text,
                                                std::string_view expected_slug) {
    const std::string document = normalized_line_ends(text);
    if (!std::string_view(document).starts_with(HEADER))
        return std::unexpected(untrusted_error(messages::UNEXPECTED_FORMAT));
    // The first "\n#>" after the header closes the JSON, so the JSON can never contain that
    // sequence; whatever follows it is the signature tail.
    const auto json_end = document.find(JSON_END, HEADER.size());
    if (json_end == std::string::npos)
        return std::unexpected(untrusted_error(messages::UNEXPECTED_FORMAT));
    const std::string_view json =
        std::string_view(document).substr(HEADER.size(), json_end - HEADER.size());
    if (!is_signature_block(std::string_view(document).substr(json_end + JSON_END.size())))
        return std::unexpected(untrusted_error(messages::NOT_SIGNED_DOCUMENT));

    auto parsed = records::parse_manifest_json(json);
    if (!parsed) return std::unexpected(untrusted_error(messages::UNREADABLE_MANIFEST));
    records::Manifest manifest = std::move(*parsed);

    // The expected slug must itself be a valid product slug as well as equal to the manifest's, so
    // a malformed expected value refuses every manifest.
    if (manifest.schema != 1 || manifest.product_slug != expected_slug ||
        !is_product_slug(expected_slug) || !is_version(manifest.version) ||
        manifest.entries.empty() || manifest.entries.size() > MAX_MANIFEST_ENTRIES)
        return std::unexpected(untrusted_error(messages::WRONG_PRODUCT));

    std::unordered_set<std::string> seen;
    std::uint64_t sum = 0;
    bool has_marker = false;
    for (const records::Member& member : manifest.entries) {
        std::string lowered = ascii_lower(member.path);
        // Duplicates are caught on lower-cased paths, so "Kit/A.wav" after "kit/a.wav" is refused.
        if (!allowed_extension(member.path) || seen.contains(lowered) ||
            member.bytes > MAX_MEMBER_BYTES || !is_sha256_hex(member.sha256))
            return std::unexpected(untrusted_error(messages::INVALID_MEMBER));
        if (__builtin_add_overflow(sum, member.bytes, &sum))
            return std::unexpected(content_size_overflow_error());
        has_marker = has_marker || lowered == package_checks::FACTORY_MARKER_NAME;
        seen.insert(std::move(lowered));
    }
    // The sum must match the manifest's own total: members of 10, 20 and 30 bytes pass only with
    // total_bytes 60. The factory slug also needs its marker among the entries.
    if (sum > MAX_CONTENT_TOTAL_BYTES || sum != manifest.total_bytes ||
        (expected_slug == package_checks::FACTORY_CONTENT_SLUG && !has_marker))
        return std::unexpected(untrusted_error(messages::INVALID_SIZE_OR_LAYOUT));
    return manifest;
}

}  // namespace hub::content_package
