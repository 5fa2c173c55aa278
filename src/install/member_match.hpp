#pragma once
// Which files of a factory library already in place a reinstall may replace: those installed.json
// records, and those that are byte for byte the member the package places at the same path (size
// and SHA-256 from the signed manifest), so that a library whose record was lost is still the
// Hub's own. Any other file is the user's.

#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>

#include "base/hub_error.hpp"
#include "install/factory_layout.hpp"
#include "install/path_compare.hpp"
#include "records/manifest.hpp"

namespace hub::install {

// The signed members by the path the install gives them below the library folder. `members`
// name paths below the work folder `work`; the library is what lies below `root` (the work
// folder itself or its "Payload" folder). The members must outlive this.
class LibraryMembers {
  public:
    LibraryMembers(std::span<const records::Member> members, const std::filesystem::path& work,
                   const std::filesystem::path& root);
    // Exact path, letter case counting; none when the install places nothing there.
    const records::Member* at(const std::filesystem::path& relative) const;

  private:
    std::unordered_map<std::string, const records::Member*> by_path_;
};

// The files of a library in place that a reinstall may replace.
class OwnFiles {
  public:
    // `recorded` must outlive this.
    explicit OwnFiles(const PathSet& recorded) : recorded_(recorded) {}

    // Whether every listed file of `folder` (paths relative to it) is recorded or holds the member
    // at its path: a regular file of the member's size (looked at first) whose bytes, read once
    // through `read_from` (the folder itself, reached through a handle held open), hash to its
    // SHA-256. False at the first file that is neither. Only unrecorded files are read, several at
    // once. A hash that could not be taken (memory running out on a worker, say) says nothing
    // about the file: that is the failed task's error, never false.
    [[nodiscard]] Result<bool> only_own_files(const FactoryList& listed,
                                              const std::filesystem::path& folder,
                                              const std::filesystem::path& read_from,
                                              const LibraryMembers& members) const;

  private:
    const PathSet& recorded_;
};

}  // namespace hub::install
