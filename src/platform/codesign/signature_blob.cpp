#include "platform/codesign/signature_blob.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

namespace {

// WIN_CERTIFICATE: length (with this 8-byte header), revision, type, then the certificate.
constexpr std::size_t CERTIFICATE_HEADER_BYTES = 8;
constexpr std::uint16_t CERTIFICATE_REVISION_2 = 0x0200;
constexpr std::uint16_t CERTIFICATE_PKCS_SIGNED_DATA = 0x0002;
// Far above any real signature with its certificate chain and time stamps; the limit keeps a
// damaged table from asking for gigabytes.
constexpr std::uint32_t MAX_CERTIFICATE_TABLE_BYTES = 16 * 1024 * 1024;
// A script is read whole to find its signature block at the end.
constexpr std::uint64_t MAX_SCRIPT_BYTES = 64 * 1024 * 1024;

constexpr std::string_view BLOCK_BEGIN = "# SIG # Begin signature block";
constexpr std::string_view BLOCK_END = "# SIG # End signature block";
constexpr std::string_view LINE_PREFIX = "# ";

std::size_t align8(std::size_t at) { return (at + 7) & ~std::size_t{7}; }

// The next line of `text` from `at` without its line end; moves `at` past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::optional<std::string> decode_base64(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    EVP_ENCODE_CTX* context = EVP_ENCODE_CTX_new();
    if (!context) return std::nullopt;
    EVP_DecodeInit(context);
    int written = 0;
    int last = 0;
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    const bool ok =
        EVP_DecodeUpdate(context, to, &written, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) >= 0 &&
        EVP_DecodeFinal(context, to + written, &last) == 1;
    EVP_ENCODE_CTX_free(context);
    if (!ok) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

std::string system_error_text(int code) { return file_error(code).description; }

}  // namespace

std::optional<std::string> pe_signature_blob(const ReadAt& read_at) {
    const auto image = PeImage::read(read_at);
    if (!image) return std::nullopt;
    const auto directory = image->directory(PE_CERTIFICATE_DIRECTORY);
    if (!directory || directory->size < CERTIFICATE_HEADER_BYTES ||
        directory->size > MAX_CERTIFICATE_TABLE_BYTES)
        return std::nullopt;
    // The certificate table's address is a file offset, not a virtual address.
    std::string table;
    if (!image->read(directory->address, directory->size, table)) return std::nullopt;
    for (std::size_t at = 0; at + CERTIFICATE_HEADER_BYTES <= table.size();) {
        const std::uint32_t length = le32(table, at);
        if (length < CERTIFICATE_HEADER_BYTES || length > table.size() - at) return std::nullopt;
        if (le16(table, at + 4) == CERTIFICATE_REVISION_2 &&
            le16(table, at + 6) == CERTIFICATE_PKCS_SIGNED_DATA)
            return table.substr(at + CERTIFICATE_HEADER_BYTES, length - CERTIFICATE_HEADER_BYTES);
        at = align8(at + length);
    }
    return std::nullopt;
}

std::optional<std::string> script_signature_blob(std::string_view text) {
    // The block stands on lines of its own at the end; the last one begins it.
    std::size_t begin = text.starts_with(BLOCK_BEGIN) ? 0 : std::string_view::npos;
    const std::size_t after_line_end = text.rfind("\n" + std::string(BLOCK_BEGIN));
    if (after_line_end != std::string_view::npos) begin = after_line_end + 1;
    if (begin == std::string_view::npos) return std::nullopt;
    std::size_t at = begin;
    if (next_line(text, at) != BLOCK_BEGIN) return std::nullopt;
    std::string base64;
    while (at <= text.size()) {
        const std::string_view line = next_line(text, at);
        if (line == BLOCK_END) return decode_base64(base64);
        if (!line.starts_with(LINE_PREFIX)) return std::nullopt;
        base64 += line.substr(LINE_PREFIX.size());
    }
    return std::nullopt;
}

std::expected<std::optional<std::string>, PlatformError> read_signature_blob(
    const std::filesystem::path& path) {
    const auto failed = [&](int code) {
        return std::unexpected(
            PlatformError{"could not read " + path.string() + ": " + system_error_text(code)});
    };
    // Not blocking on a pipe planted in the file's place.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return failed(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return std::optional<std::string>{};
    const auto size = static_cast<std::uint64_t>(info.st_size);

    // Reads past the end are refused here; a read inside the file that fails is a read error.
    int read_error = 0;
    const ReadAt read_at = [&](std::uint64_t offset, std::size_t count, std::string& out) {
        if (offset > size || count > size - offset) return false;
        errno = 0;
        if (read_exact_at(file.get(), offset, count, out)) return true;
        // No error code: the file grew shorter while it was read.
        read_error = errno != 0 ? errno : EIO;
        return false;
    };
    std::string magic;
    if (!read_at(0, 2, magic)) magic.clear();
    std::optional<std::string> blob;
    if (magic == "MZ") {
        blob = pe_signature_blob(read_at);
    } else if (size <= MAX_SCRIPT_BYTES) {
        std::string text;
        if (read_at(0, size, text)) blob = script_signature_blob(text);
    }
    if (read_error != 0) return failed(read_error);
    return blob;
}

}  // namespace hub::platform
