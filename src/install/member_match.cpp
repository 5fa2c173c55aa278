#include "install/member_match.hpp"

#include <optional>

#include "base/ordered_spread.hpp"
#include "digest/file_digest.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

// Ends the look at a folder that holds a file the Hub cannot show to be its own; never shown, the
// caller answers with its own refusal. Told from a failure of the work itself by its text alone.
HubError not_own() { return internal_error("not a file of the library"); }

// Whether `file` is byte for byte the member: a regular file of its size (looked at first) whose
// bytes, read once, hash to its SHA-256.
bool is_member_copy(const fs::path& file, const records::Member& member) {
    const auto digest = digest::sha256_of_file_of_size(file, member.bytes);
    return digest && digest::digest_hex(*digest) == member.sha256;
}

struct PendingFile {
    fs::path path;
    const records::Member* member;
};

}  // namespace

LibraryMembers::LibraryMembers(std::span<const records::Member> members, const fs::path& work,
                               const fs::path& root) {
    by_path_.reserve(members.size());
    for (const records::Member& member : members) {
        const fs::path relative = (work / member.path).lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..") continue;
        by_path_.emplace(relative.native(), &member);
    }
}

const records::Member* LibraryMembers::at(const fs::path& relative) const {
    const auto found = by_path_.find(relative.lexically_normal().native());
    return found == by_path_.end() ? nullptr : found->second;
}

Result<bool> OwnFiles::only_own_files(const FactoryList& listed, const fs::path& folder,
                                      const fs::path& read_from,
                                      const LibraryMembers& members) const {
    const Status checked = spread_in_order<PendingFile>(
        listed.size(), spread_workers(),
        [&](std::size_t index) -> Result<std::optional<PendingFile>> {
            if (recorded_.contains(folder / listed[index])) return std::nullopt;
            const records::Member* member = members.at(listed[index]);
            if (member == nullptr) return std::unexpected(not_own());
            return PendingFile{read_from / listed[index], member};
        },
        [](std::size_t, PendingFile pending) -> Status {
            if (!is_member_copy(pending.path, *pending.member)) return std::unexpected(not_own());
            return {};
        });
    if (checked) return true;
    if (checked.error() == not_own()) return false;
    return std::unexpected(checked.error());
}

}  // namespace hub::install
