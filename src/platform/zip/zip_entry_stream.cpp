// An entry's data: read from the archive in large positioned reads and inflated with ISA-L,
// whose inflater and CRC-32 are several times faster than zlib's on the same data.

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/zip/central_directory.hpp"
#include "platform/zip/zip_archive.hpp"

namespace hub::platform {

namespace {

// These are ZIP method numbers: 0 stores bytes as they are, and 8 is raw deflate.
constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
// Compressed bytes are read this many at a time: few enough system calls that reading costs
// little beside inflating, small enough that a few streams at once stay light.
constexpr std::size_t INPUT_CHUNK_BYTES = 1 << 20;

std::unexpected<PlatformError> failure(std::string message) {
    return std::unexpected(PlatformError{std::move(message)});
}

}  // namespace

// Holds the read position, counts and inflater of one stream. The descriptor is the archive's and
// is not closed here, and streams read by offset, so they never share a file position.
struct ZipEntryStream::State {
    int fd = -1;
    bool deflated = false;
    std::uint64_t next_offset = 0;
    std::uint64_t compressed_left = 0;
    std::uint32_t expected_crc = 0;
    std::uint64_t declared_size = 0;
    // delivered counts the output bytes handed to the caller and is compared with declared_size at
    // the end. crc is the running CRC-32 of stored data only.
    std::uint64_t delivered = 0;
    std::uint32_t crc = 0;
    bool at_end = false;
    std::vector<char> input;
    std::unique_ptr<inflate_state> inflater;

    // Reads the next run of compressed bytes into `out`.
    bool read_compressed(std::span<char> out) {
        // A short read fails and leaves the position and count unchanged.
        if (!read_exact_at(fd, next_offset, out)) return false;
        next_offset += out.size();
        compressed_left -= out.size();
        return true;
    }

    std::expected<std::size_t, PlatformError> end() {
        // The stream is marked ended before the checks, so every later read returns 0 whichever
        // way the checks came out.
        at_end = true;
        // With ISAL_GZIP_NO_HDR set, the inflater keeps its own CRC-32 of the output, so deflated
        // entries need no second pass over it.
        const std::uint32_t crc_seen = deflated ? inflater->crc : crc;
        if (crc_seen != expected_crc) return failure("the data does not match its CRC-32");
        if (delivered != declared_size)
            return failure("the data's length is not the size its ZIP directory declares");
        return 0;
    }

    std::expected<std::size_t, PlatformError> read_stored(std::span<char> buffer) {
        // Stored data is passed through, bounded by what remains. For example, a 64 KiB buffer
        // with 10 bytes left reads 10, and the next call sees 0 and runs the end checks.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), compressed_left));
        if (n == 0) return end();
        if (!read_compressed(buffer.first(n))) return failure("the stored data ends early");
        crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(buffer.data()), n);
        delivered += n;
        return n;
    }

    std::expected<std::size_t, PlatformError> read_deflated(std::span<char> buffer) {
        for (;;) {
            // This is checked before any refill, so a finished stream ends even when unread input
            // remains.
            if (inflater->block_state == ISAL_BLOCK_FINISH) return end();
            // Input is refilled only when the inflater has consumed all of it. A 3 MiB entry is
            // read in three 1 MiB runs into the same reused buffer.
            if (inflater->avail_in == 0 && compressed_left > 0) {
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(INPUT_CHUNK_BYTES, compressed_left));
                if (input.size() < n) input.resize(n);
                if (!read_compressed(std::span<char>(input).first(n)))
                    return failure("the compressed data ends early");
                inflater->next_in = reinterpret_cast<std::uint8_t*>(input.data());
                inflater->avail_in = static_cast<std::uint32_t>(n);
            }
            // avail_out is 32-bit, so one call fills at most 4 GiB minus one byte of a larger
            // buffer.
            const std::uint32_t room = static_cast<std::uint32_t>(
                std::min<std::size_t>(buffer.size(), std::numeric_limits<std::uint32_t>::max()));
            const std::uint32_t input_before = inflater->avail_in;
            inflater->next_out = reinterpret_cast<std::uint8_t*>(buffer.data());
            inflater->avail_out = room;
            if (isal_inflate(inflater.get()) != ISAL_DECOMP_OK)
                return failure("the compressed data is damaged");
            const std::size_t produced = room - inflater->avail_out;
            delivered += produced;
            // Any output is returned at once, and unconsumed input stays in avail_in for the next
            // call.
            if (produced > 0) return produced;
            // The final block may yield no bytes, so looping back lets the top of the loop run the
            // end checks.
            if (inflater->block_state == ISAL_BLOCK_FINISH) continue;
            // Input is refilled whenever it runs out, so no progress means nothing is left.
            if (inflater->avail_in == input_before)
                return failure(input_before == 0 ? "the compressed data ends early"
                                                 : "the compressed data is damaged");
        }
    }
};

ZipEntryStream::ZipEntryStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&&) noexcept = default;
ZipEntryStream::~ZipEntryStream() = default;

std::expected<std::size_t, PlatformError> ZipEntryStream::read(std::span<char> buffer) {
    State& s = *state_;
    // An empty buffer returns 0 without touching the state, so a 0 alone does not mean the entry
    // has ended.
    if (s.at_end || buffer.empty()) return 0;
    return s.deflated ? s.read_deflated(buffer) : s.read_stored(buffer);
}

std::expected<ZipEntryStream, PlatformError> ZipArchive::open_entry(std::size_t index) const {
    const ZipEntry& entry = entries_[index];
    if (entry.encrypted) return std::unexpected(PlatformError{"the entry is encrypted"});
    if (entry.method != STORED && entry.method != DEFLATED)
        return std::unexpected(PlatformError{"the compression method is not supported"});
    // The data does not begin at the local header offset. The local header's own name and extra
    // field lengths, which can differ from the central record's, decide where it starts.
    const auto data_at =
        local_data_offset(DescriptorSource(fd_.get(), file_size_), entry.local_header_offset);
    if (!data_at) return std::unexpected(PlatformError{"damaged local header"});

    auto state = std::make_unique<ZipEntryStream::State>();
    state->fd = fd_.get();
    state->deflated = entry.method == DEFLATED;
    state->next_offset = *data_at;
    state->compressed_left = entry.compressed_size;
    state->expected_crc = entry.crc;
    state->declared_size = entry.declared_size;
    if (state->deflated) {
        state->inflater = std::make_unique<inflate_state>();
        // ISAL_GZIP_NO_HDR makes the inflater take raw deflate with no header while still
        // computing the CRC-32 that end() compares.
        isal_inflate_init(state->inflater.get());
        state->inflater->crc_flag = ISAL_GZIP_NO_HDR;
    }
    return ZipEntryStream(std::move(state));
}

}  // namespace hub::platform
