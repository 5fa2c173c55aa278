// Verifying a signed content package of about 2 GB with many members, against `unzip -p` of the
// same members piped through `sha256sum`, measured in the same run on the same (cached) file.
// The package is made in a temporary folder at start and deleted at the end.
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_quote.hpp"
#include "content_package/content_package.hpp"
#include "digest/sha256.hpp"
#include "support/little_endian.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each member is 5 MiB (5,242,880 bytes), a multiple of 8, so member_data's 8-byte steps fill it
// exactly with no partial tail.
constexpr std::size_t MEMBER_BYTES = 5 * 1024 * 1024;
// 380 × 5,242,880 = 1,992,294,400 bytes, which keeps the whole archive below 4 GiB; ZipWriter
// needs that, since its offsets and sizes are 32-bit and it writes no ZIP64 records.
constexpr int MEMBER_COUNT = 380;  // about 2 GB of member data

// What the central directory must repeat for one entry once its body is written: the local
// header's fields plus where that header starts.
struct Written {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    // 8 when add deflates the body and 0 when it stores it.
    std::uint16_t method = 0;
    // Offset of the entry's local header from the start of the file, taken from offset_ before any
    // of the entry's bytes are written.
    std::uint32_t offset = 0;
};

using hub::testing::put16;
using hub::testing::put32;

// A minimal ZIP writer: stored or deflated entries, no extras, no ZIP64.
class ZipWriter {
  public:
    explicit ZipWriter(const fs::path& path) : out_(path, std::ios::binary) {}

    // Compresses first so that the CRC and both sizes are known when the local header goes out,
    // then keeps the entry for finish. Every add must come before finish.
    void add(const std::string& name, const std::string& data, bool deflate) {
        Written w{name,
                  static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size())),
                  0,
                  static_cast<std::uint32_t>(data.size()),
                  static_cast<std::uint16_t>(deflate ? 8 : 0),
                  offset_};
        // A stored body is the data itself, so its compressed size equals its size; a deflated
        // body is raw deflate, as ZIP method 8 expects.
        std::string body = deflate ? deflated(data) : data;
        w.compressed = static_cast<std::uint32_t>(body.size());
        std::string header;
        // Local header, little-endian: signature, version needed 20, flags 0, method, zero time
        // and date, CRC-32, both sizes, name length, then no extra field.
        put32(header, 0x04034b50);
        put16(header, 20);
        put16(header, 0);
        put16(header, w.method);
        put32(header, 0);
        put32(header, w.crc);
        put32(header, w.compressed);
        put32(header, w.size);
        put16(header, static_cast<std::uint16_t>(name.size()));
        put16(header, 0);
        header += name;
        write(header);
        write(body);
        entries_.push_back(std::move(w));
    }

    // Puts the central directory right after the last body, then the end record that points back
    // to it. offset_ at entry is where the directory starts.
    void finish() {
        const std::uint32_t start = offset_;
        for (const Written& w : entries_) {
            std::string c;
            // Central header: version made by and version needed 20, flags 0, method, zero time
            // and date, CRC and sizes, name length, zero extra, comment, disk and attribute
            // fields, then the local header offset.
            put32(c, 0x02014b50);
            put16(c, 20);
            put16(c, 20);
            put16(c, 0);
            put16(c, w.method);
            put32(c, 0);
            put32(c, w.crc);
            put32(c, w.compressed);
            put32(c, w.size);
            put16(c, static_cast<std::uint16_t>(w.name.size()));
            put16(c, 0);
            put16(c, 0);
            put16(c, 0);
            put16(c, 0);
            put32(c, 0);
            put32(c, w.offset);
            c += w.name;
            write(c);
        }
        std::string end;
        // End record: both disk numbers 0, entries on this disk and in total (16-bit, 382 here),
        // the directory's size as bytes written since start, its offset, and an empty comment.
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        put16(end, static_cast<std::uint16_t>(entries_.size()));
        put16(end, static_cast<std::uint16_t>(entries_.size()));
        put32(end, offset_ - start);
        put32(end, start);
        put16(end, 0);
        write(end);
        // Closing flushes everything before main reads the file size and verifies the archive.
        out_.close();
    }

  private:
    static std::string deflated(const std::string& data) {
        z_stream z{};
        // Level 1 for speed, and window bits -15 for a raw deflate stream with no zlib header or
        // trailer.
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound is large enough for one Z_FINISH call to finish the whole stream; the
        // resize then trims the buffer to total_out.
        std::string out(deflateBound(&z, data.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    // Every byte goes through here, so offset_ always equals the file's length so far; add and
    // finish read it as header and directory offsets.
    void write(const std::string& bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        offset_ += static_cast<std::uint32_t>(bytes.size());
    }

    std::ofstream out_;
    std::uint32_t offset_ = 0;
    std::vector<Written> entries_;
};

// Random-ish bytes: incompressible for stored members, a small alphabet for deflated ones.
std::string member_data(int index, bool compressible) {
    std::string data(MEMBER_BYTES, '\0');
    // The seed depends only on the index, so each member differs and a repeat call returns the
    // same bytes. main relies on that: it hashes each member for the manifest, then calls again to
    // write it.
    std::uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(index + 1);
    for (std::size_t i = 0; i < data.size(); i += 8) {
        // One 64-bit xorshift step; each state supplies 8 bytes, low byte first.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (std::size_t k = 0; k < 8; ++k) {
            const auto byte = static_cast<unsigned char>(state >> (8 * k));
            // Compressible members use only the 16 letters 'a' to 'p': a byte of 19 gives 19 % 16
            // = 3, which is 'd'.
            data[i + k] = static_cast<char>(compressible ? 'a' + byte % 16 : byte);
        }
    }
    return data;
}

std::string hex_sha256(const std::string& data) {
    hub::digest::Sha256 hash;
    hash.update(data);
    return hash.hex_digest();
}

// Runs through the shell, so the quoting in each command string matters; a status of 0 means
// success.
int run(const std::string& command) { return std::system(command.c_str()); }

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    // mkdtemp rewrites the XXXXXX in place, so pattern then names the new folder. On failure
    // nothing exists to delete, so it returns before the try.
    char pattern[] = "/tmp/content-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    const fs::path zip = folder / "package.zip";
    // Stays 0 unless an exception is caught; the folder is removed either way.
    int status = 0;
    try {
        std::printf("making the package in %s ...\n", folder.c_str());
        std::vector<std::string> names;
        std::string entries;
        std::uint64_t total = 0;
        const std::string marker = "{\"library\":\"bench\"}";
        // Appends one manifest entry with path, byte count and SHA-256 hex, a comma before every
        // entry but the first, and adds the bytes to total.
        auto list = [&](const std::string& name, const std::string& data) {
            if (!entries.empty()) entries += ",";
            entries += "{\"path\":" + hub::json_string(name) +
                       ",\"bytes\":" + std::to_string(data.size()) + ",\"sha256\":\"" +
                       hex_sha256(data) + "\"}";
            total += data.size();
            names.push_back(name);
        };
        // The marker member is listed and counted in total_bytes like any member.
        list("_velmar-library.json", marker);
        // Keeps only each member's name and method, so writing the archive regenerates the data
        // instead of holding about 2 GB in memory.
        std::vector<std::pair<std::string, bool>> members;
        for (int i = 0; i < MEMBER_COUNT; ++i) {
            // Indices 0, 3, 6 up to 378 are deflated and compressible, 127 of the 380; the rest
            // are stored random bytes.
            const bool deflate = i % 3 == 0;
            // 50 takes per set, so i = 123 gives Samples/Set2/Take123.wav.
            const std::string name =
                "Samples/Set" + std::to_string(i / 50) + "/Take" + std::to_string(i) + ".wav";
            list(name, member_data(i, deflate));
            members.emplace_back(name, deflate);
        }
        const std::string json =
            "{\"schema\":1,\"product_slug\":\"velmar_factory\",\"version\":"
            "\"1.0.0\",\"total_bytes\":" +
            std::to_string(total) + ",\"entries\":[" + entries + "]}";
        {
            std::ofstream doc(folder / "unsigned.ps1", std::ios::binary);
            // The manifest JSON is wrapped in a script block comment; the inner scope closes the
            // stream before the signer reads the file.
            doc << "<# ZORVA-CONTENT-V1\n" << json << "\n#>\n";
        }
        // Signs with the build's publisher certificate and key using SHA-256; any nonzero status
        // aborts the run.
        if (run("osslsigncode sign -certs '" HUB_BENCH_PUBLISHER_CERT
                "' -key '" HUB_BENCH_PUBLISHER_KEY "' -h sha256 -in '" +
                (folder / "unsigned.ps1").string() + "' -out '" + (folder / "signed.ps1").string() +
                "' > /dev/null") != 0)
            throw std::runtime_error("osslsigncode could not sign the manifest");
        ZipWriter writer(zip);
        // The signed manifest goes in stored and first; it is not in its own entry list. The
        // members follow in the listed order.
        writer.add("ZORVA-CONTENT.ps1", read_all(folder / "signed.ps1"), false);
        writer.add("_velmar-library.json", marker, true);
        for (int i = 0; i < MEMBER_COUNT; ++i)
            writer.add(members[static_cast<std::size_t>(i)].first,
                       member_data(i, members[static_cast<std::size_t>(i)].second),
                       members[static_cast<std::size_t>(i)].second);
        writer.finish();
        // names holds the marker plus the 380 members, 381 in all.
        std::printf("package: %zu members, %.2f GB of member data, %.2f GB on disk\n", names.size(),
                    static_cast<double>(total) / 1e9,
                    static_cast<double>(fs::file_size(zip)) / 1e9);

        // Reading the file once puts it in the page cache, so both timed readers start from cache.
        run("cat '" + zip.string() + "' > /dev/null");  // both read from the page cache
        // Excluding the manifest leaves unzip -p to decompress every listed member, concatenated
        // into one SHA-256.
        const std::string reference =
            "unzip -p '" + zip.string() + "' -x ZORVA-CONTENT.ps1 | sha256sum > /dev/null";
        // Start far above any real time, so the first round always replaces them.
        double best_ours = 1e9, best_reference = 1e9;
        for (int round = 0; round < 2; ++round) {
            auto start = Clock::now();
            auto verified =
                hub::content_package::verify_content_package(zip, "velmar_factory", std::nullopt);
            const double ours = seconds_since(start);
            // Checked after the time is taken; a failed verification aborts before the reference
            // runs.
            if (!verified) throw std::runtime_error("verify failed: " + verified.error().message);
            start = Clock::now();
            if (run(reference) != 0) throw std::runtime_error("unzip | sha256sum failed");
            const double theirs = seconds_since(start);
            std::printf(
                "round %d: verify_content_package %.2f s (%.0f MB/s), "
                "unzip -p | sha256sum %.2f s (%.0f MB/s)\n",
                round + 1, ours, static_cast<double>(total) / ours / 1e6, theirs,
                static_cast<double>(total) / theirs / 1e6);
            best_ours = std::min(best_ours, ours);
            best_reference = std::min(best_reference, theirs);
        }
        // Printed as the reference's best time over ours: reference 2.0 s and ours 2.1 s give 95
        // %.
        std::printf("best: verify %.0f MB/s, reference %.0f MB/s, ratio %.0f %% (goal >= 90 %%)\n",
                    static_cast<double>(total) / best_ours / 1e6,
                    static_cast<double>(total) / best_reference / 1e6,
                    100.0 * best_reference / best_ours);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "content_package_bench: %s\n", error.what());
        status = 1;
    }
    // With the error_code overload, cleanup cannot throw; it runs after success and after a caught
    // failure alike.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
