#pragma once
// What the journal's writer and its clean-up agree on about the journal files themselves.

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/decimal_number.hpp"
#include "platform/files/folder_identity.hpp"

namespace hub::platform {

inline constexpr std::string_view JOURNAL_SUFFIX = ".journal";
// A journal being made: locked first, then renamed to its journal name.
inline constexpr std::string_view NEW_JOURNAL_SUFFIX = ".new";

// What a folder set aside held when it was set aside (folder_snapshot.hpp), beside the journal
// that enters it: "{journal name without .journal}.{device}-{inode}.snapshot".
inline constexpr std::string_view SNAPSHOT_SUFFIX = ".snapshot";
inline std::filesystem::path snapshot_file_of(const std::filesystem::path& journal,
                                              const FolderIdentity& identity) {
    return journal.parent_path() /
           (journal.stem().native() + "." + std::to_string(identity.device) + "-" +
            std::to_string(identity.inode) + std::string(SNAPSHOT_SUFFIX));
}

// Only names of the forms this program makes are its own: in a journal folder that another
// program linked elsewhere, "diary.journal" or "holiday.snapshot" is someone's file, never read,
// written or removed.
namespace journal_names {
// "{number}-{number}" and nothing else.
inline bool is_number_pair(std::string_view text) {
    const std::size_t dash = text.find('-');
    return dash != std::string_view::npos &&
           decimal_number<std::uint64_t>(text.substr(0, dash)).has_value() &&
           decimal_number<std::uint64_t>(text.substr(dash + 1)).has_value();
}
// The part of `name` before `suffix`, when `name` ends with it; empty otherwise.
inline std::string_view stem_before(std::string_view name, std::string_view suffix) {
    return name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : "";
}
}  // namespace journal_names

// "{pid}-{n}.journal" or "{pid}-{n}.new": a journal, or one being made.
inline bool is_journal_name(std::string_view name) {
    using namespace journal_names;
    return is_number_pair(stem_before(name, JOURNAL_SUFFIX)) ||
           is_number_pair(stem_before(name, NEW_JOURNAL_SUFFIX));
}

// The journal's "{pid}-{n}" of a name "{pid}-{n}.{device}-{inode}.snapshot"; empty for any other
// name.
inline std::string_view journal_tag_of_snapshot_name(std::string_view name) {
    using namespace journal_names;
    const std::string_view stem = stem_before(name, SNAPSHOT_SUFFIX);
    const std::size_t dot = stem.find('.');
    if (dot == std::string_view::npos || !is_number_pair(stem.substr(0, dot)) ||
        !is_number_pair(stem.substr(dot + 1)))
        return "";
    return stem.substr(0, dot);
}

// Whether the file open as `fd` is what stands at `path`, read without following a link. While
// the file is held open, its device and inode are its own.
inline bool is_still_at(int fd, const std::filesystem::path& path) {
    const auto held = identity_of(fd);
    const auto there = identity_at(AT_FDCWD, path.c_str());
    return held && there && held->identity.device == there->identity.device &&
           held->identity.inode == there->identity.inode;
}

}  // namespace hub::platform
