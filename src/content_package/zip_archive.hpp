#pragma once
// A ZIP archive opened for reading: the central directory's facts about each entry as stored,
// and an entry's decompressed data streamed with the CRC-32 checked at its end.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/owned_file.hpp"

struct zip;
struct zip_file;

namespace hub::content_package {

struct ZipEntryInfo {
    std::string raw_name;
    std::uint64_t size = 0;  // declared uncompressed size
    bool encrypted = false;
    bool symbolic_link = false;  // a Unix mode in the external attributes says so
};

// The archive file could not be opened (`file`), or it is not a readable ZIP (`directory`).
struct ZipOpenError {
    std::optional<platform::FileError> file;
    std::string directory;
};

class ZipEntryReader {
  public:
    // Fills up to `buffer.size()` bytes; 0 at the end. The reader's text on failure.
    std::expected<std::size_t, std::string> read(std::span<char> buffer);

  private:
    friend class ZipArchive;
    struct Close {
        void operator()(zip_file* file) const;
    };
    explicit ZipEntryReader(zip_file* file) : file_(file) {}
    std::unique_ptr<zip_file, Close> file_;
};

class ZipArchive {
  public:
    static std::expected<ZipArchive, ZipOpenError> open(const std::filesystem::path& path);

    std::uint64_t entry_count() const;
    std::expected<ZipEntryInfo, std::string> entry(std::uint64_t index) const;
    // The first entry whose stored name is exactly `name`.
    std::optional<std::uint64_t> find(std::string_view name) const;
    std::expected<ZipEntryReader, std::string> open_entry(std::uint64_t index) const;

  private:
    struct Discard {
        void operator()(zip* archive) const;
    };
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    std::unique_ptr<zip, Discard> archive_;
};

}  // namespace hub::content_package
