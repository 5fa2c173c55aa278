#pragma once
// Files the program owns: read whole, and replaced whole through a temporary sibling so that a
// reader never sees half a file and a planted link is never written through.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"

namespace hub::platform {

// The system's description of a failed file operation ("Permission denied (os error 13)").
// Callers put it behind their own context ("could not write the install record: {}").
struct FileError {
    std::string description;
    bool not_found = false;
    // Something, a link included, already stands at the name.
    bool already_exists = false;
};

template <class T>
using FileResult = std::expected<T, FileError>;

// "settings.json" beside itself as "settings.json.{pid}.tmp".
std::filesystem::path temp_sibling(const std::filesystem::path& target);

// The whole content of a regular file. A missing file is an error with `not_found`; a folder,
// pipe or device in its place is an error too. A link at `path` itself is followed.
[[nodiscard]] FileResult<std::string> read_file(const std::filesystem::path& path);

// How far a replaced file is forced to storage.
enum class Durability {
    // The new content reaches storage before it replaces the old, so that a crash leaves the old
    // file or the new one whole, never an empty or torn one: for a record that exists nowhere
    // else. Whether the replacement itself survives a crash is left to the system.
    WholeAfterCrash,
    // Nothing is forced: for a file written afresh from other records whenever they change.
    Rewritten,
};

// Writes `bytes` to `temp` (created new: an existing file or link there is removed first and a
// link is never followed) and renames it over `target`, forcing it to storage as `durability`
// says. On failure the temporary copy is removed when it was created; `target` is then unchanged.
[[nodiscard]] FileResult<void> replace_file(const std::filesystem::path& target,
                                            const std::filesystem::path& temp,
                                            std::string_view bytes, Durability durability);

// Shows that a new file can be made at `file`: creates it (a link there is never followed and a
// pipe never waited on; a regular file there is truncated) and removes it again.
[[nodiscard]] FileResult<void> write_test(const std::filesystem::path& file);

}  // namespace hub::platform
