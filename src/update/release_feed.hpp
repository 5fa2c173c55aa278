#pragma once
// The release feed latest.json: the newest release's version, its notes and, per target, the
// address of its installer with the installer's minisign signature.

#include <optional>
#include <string>
#include <string_view>

#include "update/semver.hpp"
#include "update/updater_error.hpp"

namespace hub::update {

struct PlatformRelease {
    std::string url;
    std::string signature;  // Base64 text of the minisign signature file
};

struct ReleaseFeed {
    std::string version_text;
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // The entry for the target asked for; nothing when the feed has none.
    std::optional<PlatformRelease> release;
};

// Reads the feed's text, keeping the entry of `target` ("linux-x86_64"). An entry that is there
// but malformed is an error; a missing one is left for the caller to judge.
[[nodiscard]] UpdaterResult<ReleaseFeed> read_release_feed(std::string_view text,
                                                           std::string_view target);

}  // namespace hub::update
