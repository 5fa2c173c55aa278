#include "platform/files/work_journal.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "base/app_identifier.hpp"
#include "platform/environment/known_folders.hpp"
#include "platform/files/own_folder_removal.hpp"
#include "platform/process/work_names.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view JOURNAL_SUFFIX = ".journal";
// A journal being made: locked first, then renamed to its journal name.
constexpr std::string_view NEW_JOURNAL_SUFFIX = ".new";
constexpr int JOURNAL_ATTEMPTS = 4;

std::atomic<std::uint64_t> JOURNAL_COUNTER{0};

constexpr char HEX_DIGITS[] = "0123456789abcdef";

std::string hex_bytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += HEX_DIGITS[byte >> 4];
        text += HEX_DIGITS[byte & 0xF];
    }
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> bytes_of_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The next blank-separated field of `line`.
std::string_view take_field(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view field = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    return field;
}

std::optional<FolderIdentity> read_identity(std::string_view& line) {
    const auto device = number(take_field(line));
    const auto inode = number(take_field(line));
    if (!device || !inode) return std::nullopt;
    return FolderIdentity{*device, *inode};
}

bool same_file(int fd, const fs::path& path) {
    struct stat held {};
    struct stat there {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// A new journal of this process in `folder`, locked before it takes its journal name, so that
// no other process ever sees it unlocked while this one lives.
std::optional<std::pair<fs::path, Descriptor>> create_journal(const fs::path& folder) {
    for (int attempt = 0; attempt < JOURNAL_ATTEMPTS; ++attempt) {
        const std::string tag = process_work_tag(JOURNAL_COUNTER);
        const fs::path made = folder / (tag + std::string(NEW_JOURNAL_SUFFIX));
        const fs::path named = folder / (tag + std::string(JOURNAL_SUFFIX));
        Descriptor fd(::open(
            made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        // Another process's clean-up may have taken the lock and removed the file meanwhile.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !same_file(fd.get(), made)) continue;
        if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0) {
            ::unlink(made.c_str());
            continue;
        }
        return std::pair{named, std::move(fd)};
    }
    return std::nullopt;
}

bool write_line(int fd, const std::string& line) { return write_all(fd, line).has_value(); }

FileResult<std::string> read_all(int fd) {
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return text;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_file_error());
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Takes over the journal at `path` when its process has ended, removes the folders it lists and,
// once they are all gone, the journal itself.
void clean_up_after(const fs::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return;
    // A running process holds the lock of its own journal.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    if (!same_file(fd.get(), path)) return;
    const auto text = read_all(fd.get());
    if (!text) return;
    bool all_gone = true;
    for (const JournalEntry& entry : open_entries(*text))
        if (!remove_own_folder(entry.path, entry.identity)) all_gone = false;
    if (all_gone && same_file(fd.get(), path)) ::unlink(path.c_str());
}

}  // namespace

std::optional<fs::path> work_journal_folder() {
    auto data = user_data_folder();
    if (!data) return std::nullopt;
    return *data / APP_IDENTIFIER / "work-folders";
}

std::string entered_line(const JournalEntry& entry) {
    return "+ " + std::to_string(entry.identity.device) + " " +
           std::to_string(entry.identity.inode) + " " + hex_bytes(entry.path.native()) + "\n";
}

std::string struck_line(FolderIdentity identity) {
    return "- " + std::to_string(identity.device) + " " + std::to_string(identity.inode) + "\n";
}

std::vector<JournalEntry> open_entries(std::string_view text) {
    std::vector<JournalEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A last line without its line feed was cut short.
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::string_view mark = take_field(line);
        const auto identity = read_identity(line);
        if (!identity) continue;
        if (mark == "-") {
            std::erase_if(entries, [&](const JournalEntry& e) { return e.identity == *identity; });
        } else if (mark == "+") {
            const auto path = bytes_of_hex(line);
            if (!path || path->empty() || path->front() != '/') continue;
            entries.push_back(JournalEntry{fs::path(*path), *identity});
        }
    }
    return entries;
}

WorkJournal& WorkJournal::of_this_process() {
    static WorkJournal journal;
    return journal;
}

std::optional<fs::path> WorkJournal::enter(const JournalEntry& entry) {
    const auto folder = work_journal_folder();
    if (!folder) return std::nullopt;
    const std::lock_guard lock(mutex_);
    auto journal = journals_.find(*folder);
    if (journal == journals_.end()) {
        std::error_code error;
        fs::create_directories(*folder, error);
        if (error) return std::nullopt;
        auto made = create_journal(*folder);
        if (!made) return std::nullopt;
        journal =
            journals_
                .emplace(*folder, OpenJournal{std::move(made->first), std::move(made->second), {}})
                .first;
    }
    if (!write_line(journal->second.fd.get(), entered_line(entry))) {
        close_if_empty(journal);
        return std::nullopt;
    }
    ++journal->second.entered[entry.identity];
    return *folder;
}

void WorkJournal::strike(const fs::path& journal_folder, FolderIdentity identity) {
    const std::lock_guard lock(mutex_);
    const auto journal = journals_.find(journal_folder);
    if (journal == journals_.end()) return;
    // A strike that cannot be written leaves the entry, which names a folder that is gone.
    (void)write_line(journal->second.fd.get(), struck_line(identity));
    journal->second.entered.erase(identity);
    close_if_empty(journal);
}

void WorkJournal::close_if_empty(std::map<fs::path, OpenJournal>::iterator journal) {
    if (!journal->second.entered.empty()) return;
    if (same_file(journal->second.fd.get(), journal->second.file))
        ::unlink(journal->second.file.c_str());
    journals_.erase(journal);
}

void remove_abandoned_work_folders() {
    const auto folder = work_journal_folder();
    if (!folder) return;
    std::error_code error;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.ends_with(JOURNAL_SUFFIX) || name.ends_with(NEW_JOURNAL_SUFFIX))
            clean_up_after(it->path());
    }
}

}  // namespace hub::platform
