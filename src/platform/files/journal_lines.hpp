#pragma once
// The lines of a work-folder journal, and a reader that takes them in bounded memory however
// long the journal grew (or whatever was put in its place).
//
//   "+ {identity} {path}"            enters a work folder
//   "> {identity} {path} {restore}"  enters a folder set aside from `restore`
//   "- {identity}"                   strikes every entry of that folder
//
// An identity is "{device} {inode} {birth} {generation}", the birth time as
// "{seconds}.{nanoseconds}", each of the last two "-" where the file system keeps none. Paths are
// written as hexadecimal bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/folder_identity.hpp"

namespace hub::platform {

struct JournalEntry {
    std::filesystem::path path;
    FolderIdentity identity;
    // Where a folder set aside belongs: it goes back there when nothing else stands there once its
    // process has ended. None for a work folder.
    std::optional<std::filesystem::path> restore_to;
    bool operator==(const JournalEntry&) const = default;
};

// No line this program writes is longer: two paths of at most PATH_MAX bytes, as hexadecimal.
inline constexpr std::size_t MAX_JOURNAL_LINE_BYTES = 4 * 4096 + 128;
// More folders than one process ever holds at once; a journal that lists more was not written by
// this program, and what it lists beyond these is left where it is.
inline constexpr std::size_t MAX_OPEN_JOURNAL_ENTRIES = 4096;

// Bytes written as lower-case hexadecimal digits, two per byte, and read back (none for text that
// is not such).
std::string hex_text(std::string_view bytes);
std::optional<std::string> bytes_of_hex(std::string_view text);

std::string entered_line(const JournalEntry& entry);
std::string struck_line(const FolderIdentity& identity);

// Reads a journal's text piece by piece: the entries entered and not struck. A line that does
// not read (a process killed in the middle of writing it, a line too long to be ours) proves
// nothing and is skipped.
class JournalReader {
  public:
    void feed(std::string_view bytes);
    // The open entries in the order they were entered; a last line without its line feed was cut
    // short and is not among them.
    std::vector<JournalEntry> open_entries() const;
    // Whether entries were left out because there were too many.
    bool overflowed() const { return overflowed_; }
    // Whether the text fed so far ends inside a line (a writer killed mid-line): a line added
    // after it must start on a line of its own.
    bool ends_mid_line() const { return !partial_.empty() || skipping_long_line_; }

  private:
    void take_line(std::string_view line);

    std::string partial_;
    bool skipping_long_line_ = false;
    bool overflowed_ = false;
    std::uint64_t next_order_ = 0;
    std::size_t open_count_ = 0;
    std::map<FolderIdentity, std::vector<std::pair<std::uint64_t, JournalEntry>>> open_;
};

// The open entries of a whole journal text.
std::vector<JournalEntry> open_entries(std::string_view text);

}  // namespace hub::platform
