/*
 * Streams one archive member through a fixed buffer until a read adds nothing, then compares the
 * byte count and the lower-case hex SHA-256 with the signed member record.
 */
#include "content_package/member_data.hpp"

#include <algorithm>
#include <vector>

#include "content_package/content_errors.hpp"
#include "digest/sha256.hpp"

namespace hub::content_package {

Status check_member_data(platform::ZipEntryStream& reader, const records::Member& member,
                         platform::NewFile* target) {
    std::vector<char> buffer(CONTENT_COPY_CHUNK_BYTES);
    digest::Sha256 hash;
    std::uint64_t count = 0;
    for (;;) {
        // Asking for one byte past the signed size is enough to tell that the data runs on;
        // the decompressor is never driven further than that.
        const std::uint64_t remaining = member.bytes - count;
        // For a 100-byte member the first request is 101 bytes; once 100 arrive the next request
        // is 1 byte, and a reply of 0 ends the loop.
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(CONTENT_COPY_CHUNK_BYTES, remaining + 1));
        auto got = reader.read(std::span<char>(buffer.data(), want));
        if (!got) return std::unexpected(damaged_payload_error());
        if (*got == 0) break;
        if (__builtin_add_overflow(count, *got, &count))
            return std::unexpected(content_size_overflow_error());
        if (count > member.bytes)
            return std::unexpected(untrusted_error(messages::EXPANDED_PAST_SIZE));
        const std::string_view chunk(buffer.data(), *got);
        hash.update(chunk);
        if (target != nullptr) {
            auto written = target->write(chunk);
            if (!written) return std::unexpected(internal_error(written.error().description));
        }
    }
    // Data that ends short of the signed size is refused here with the checksum sentence, not a
    // size one.
    if (count != member.bytes || hash.hex_digest() != member.sha256)
        return std::unexpected(untrusted_error(messages::CHECKSUM_MISMATCH));
    return {};
}

}  // namespace hub::content_package
