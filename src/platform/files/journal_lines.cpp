/*
 * Writes journal lines and reads them back. entered_line and struck_line build "+", ">" and "-"
 * lines from an identity's four fields and hex-encoded paths. JournalReader::feed splits pieces of
 * bytes into lines, holding a line split across pieces in partial_ and dropping any line longer
 * than MAX_JOURNAL_LINE_BYTES. take_line parses each whole line, keeping entries under their
 * identity in open_ with a rising order number, and erasing all of an identity's entries on a
 * strike. open_entries sorts what is left by that number, so the result follows entry order even
 * though open_ is keyed by identity.
 */
#include "platform/files/journal_lines.hpp"

#include <algorithm>

#include "base/decimal_number.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
// Written in place of a birth time or generation the file system keeps none of, and read back as
// none.
constexpr std::string_view NOT_KEPT = "-";

// Only lower-case digits read, as hex_text writes them; -1 for anything else, upper-case included,
// makes bytes_of_hex fail.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An absolute path written as hexadecimal bytes.
std::optional<fs::path> path_of_hex(std::string_view text) {
    auto bytes = bytes_of_hex(text);
    // An empty path or one not starting with '/' is refused, so only absolute paths come back.
    if (!bytes || bytes->empty() || bytes->front() != '/') return std::nullopt;
    return fs::path(std::move(*bytes));
}

// The next blank-separated field of `line`.
std::string_view take_field(std::string_view& line) {
    // For "a b c" the field is "a" and line becomes "b c"; for "c" the field is "c" and line
    // becomes empty.
    const std::size_t blank = line.find(' ');
    const std::string_view field = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    return field;
}

std::string birth_text(const std::optional<BirthTime>& birth) {
    if (!birth) return std::string(NOT_KEPT);
    // Nanoseconds have no leading zeros, e.g. {5, 7} is written "5.7", and read_birth reads the
    // part after the dot as a plain count, so it reads back as 7 nanoseconds.
    return std::to_string(birth->seconds) + "." + std::to_string(birth->nanoseconds);
}

// The birth field: none for "-"; an error (no value at all) for anything else that does not read.
std::optional<std::optional<BirthTime>> read_birth(std::string_view text) {
    if (text == NOT_KEPT) return std::optional<BirthTime>{};
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto seconds = decimal_number<std::int64_t>(text.substr(0, dot));
    const auto nanoseconds = decimal_number<std::uint32_t>(text.substr(dot + 1));
    // A billion nanoseconds or more is no fraction of a second, so e.g. "5.1000000000" is refused.
    if (!seconds || !nanoseconds || *nanoseconds >= 1'000'000'000) return std::nullopt;
    return std::optional<BirthTime>(BirthTime{*seconds, *nanoseconds});
}

std::string generation_text(const std::optional<std::uint32_t>& generation) {
    return generation ? std::to_string(*generation) : std::string(NOT_KEPT);
}

// The generation field: none for "-"; an error (no value at all) for anything else that does not
// read.
std::optional<std::optional<std::uint32_t>> read_generation(std::string_view text) {
    if (text == NOT_KEPT) return std::optional<std::uint32_t>{};
    const auto generation = decimal_number<std::uint32_t>(text);
    if (!generation) return std::nullopt;
    // generation holds a value here, so the outer result holds a kept generation.
    return generation;
}

std::string identity_fields(const FolderIdentity& identity) {
    return std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
           birth_text(identity.birth) + " " + generation_text(identity.generation);
}

// Takes four fields off the front of line and leaves the rest (the paths) in it; a field that does
// not read makes the whole identity none.
std::optional<FolderIdentity> read_identity(std::string_view& line) {
    const auto device = decimal_number<std::uint64_t>(take_field(line));
    const auto inode = decimal_number<std::uint64_t>(take_field(line));
    const auto birth = read_birth(take_field(line));
    const auto generation = read_generation(take_field(line));
    if (!device || !inode || !birth || !generation) return std::nullopt;
    return FolderIdentity{*device, *inode, *birth, *generation};
}

}  // namespace

// Each byte splits into its high and low four bits; the cast to unsigned char keeps bytes above
// 127 from indexing with a negative value.
std::string hex_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += HEX_DIGITS[byte >> 4];
        text += HEX_DIGITS[byte & 0xF];
    }
    return text;
}

std::optional<std::string> bytes_of_hex(std::string_view text) {
    // Odd length cannot be pairs of digits; this also keeps text[i + 1] inside the text.
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // e.g. digits 'a' and '3' give 10 * 16 + 3 = 163.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string entered_line(const JournalEntry& entry) {
    // ">" marks a folder set aside and adds its restore path as a last field; "+" has none.
    std::string line = (entry.restore_to ? "> " : "+ ") + identity_fields(entry.identity) + " " +
                       hex_text(entry.path.native());
    if (entry.restore_to) line += " " + hex_text(entry.restore_to->native());
    return line + "\n";
}

// A strike carries only the identity: the reader drops every entry under it.
std::string struck_line(const FolderIdentity& identity) {
    return "- " + identity_fields(identity) + "\n";
}

// A piece may end anywhere in a line. A whole line with nothing held is parsed straight from the
// input; otherwise the piece joins partial_ and is parsed once its line feed arrives. Text ending
// without a line feed leaves its last piece held, never parsed.
void JournalReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
        if (!skipping_long_line_) {
            // Checked before appending, so partial_ never outgrows the limit: 16000 bytes held
            // plus a 600-byte piece is 16600 > 16512, and the line is dropped.
            if (partial_.size() + piece.size() > MAX_JOURNAL_LINE_BYTES) {
                partial_.clear();
                skipping_long_line_ = true;
            } else if (end != std::string_view::npos && partial_.empty()) {
                take_line(piece);
            } else {
                partial_.append(piece);
                if (end != std::string_view::npos) {
                    take_line(partial_);
                    partial_.clear();
                }
            }
        }
        // Skipping ends at the line feed closing the long line, so the next line reads normally.
        if (end != std::string_view::npos) skipping_long_line_ = false;
    }
}

// A line with an unknown mark, a bad identity or path, or fields left over has no effect.
void JournalReader::take_line(std::string_view line) {
    const std::string_view mark = take_field(line);
    const auto identity = read_identity(line);
    if (!identity) return;
    if (mark == "-") {
        const auto found = open_.find(*identity);
        if (found == open_.end()) return;
        // open_count_ falls by every entry under the identity; a strike for an identity not open
        // does nothing.
        open_count_ -= found->second.size();
        open_.erase(found);
        return;
    }
    if (mark != "+" && mark != ">") return;
    JournalEntry entry{{}, *identity, std::nullopt};
    const auto path = path_of_hex(take_field(line));
    if (!path) return;
    entry.path = *path;
    if (mark == ">") {
        entry.restore_to = path_of_hex(take_field(line));
        if (!entry.restore_to) return;
    }
    if (!line.empty()) return;
    // Past the limit entries are dropped and overflowed_ set; a later strike lowers open_count_
    // and makes room again.
    if (open_count_ == MAX_OPEN_JOURNAL_ENTRIES) {
        overflowed_ = true;
        return;
    }
    ++open_count_;
    // next_order_ rises with each entry taken, so one identity may hold several entries, each with
    // its own number.
    open_[*identity].emplace_back(next_order_++, std::move(entry));
}

std::vector<JournalEntry> JournalReader::open_entries() const {
    // Pointers into open_ let entries be sorted by order number before each is copied once.
    std::vector<std::pair<std::uint64_t, const JournalEntry*>> ordered;
    ordered.reserve(open_count_);
    for (const auto& [identity, entries] : open_)
        for (const auto& [order, entry] : entries) ordered.emplace_back(order, &entry);
    std::ranges::sort(ordered, {}, &std::pair<std::uint64_t, const JournalEntry*>::first);
    std::vector<JournalEntry> entries;
    entries.reserve(ordered.size());
    for (const auto& [order, entry] : ordered) entries.push_back(*entry);
    return entries;
}

// A final line without its line feed stays held in the reader and is not returned.
std::vector<JournalEntry> open_entries(std::string_view text) {
    JournalReader reader;
    reader.feed(text);
    return reader.open_entries();
}

}  // namespace hub::platform
