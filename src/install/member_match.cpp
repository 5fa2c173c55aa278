#include "install/member_match.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "base/ordered_spread.hpp"
#include "digest/sha256.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t READ_CHUNK_BYTES = 1024 * 1024;

// Ends the look at a folder that holds a file the Hub cannot show to be its own; never shown, the
// caller answers with its own refusal.
HubError not_own() { return internal_error("not a file of the library"); }

bool has_member_size(const fs::path& file, const records::Member& member) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)) || error) return false;
    const std::uintmax_t size = fs::file_size(file, error);
    return !error && size == member.bytes;
}

bool has_member_digest(const fs::path& file, const records::Member& member) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    digest::Sha256 hash;
    std::vector<char> chunk(READ_CHUNK_BYTES);
    std::uint64_t count = 0;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::uint64_t>(in.gcount());
        if (in.bad()) return false;
        count += got;
        if (count > member.bytes) return false;  // the file grew since its size was looked at
        hash.update(std::string_view(chunk.data(), got));
    }
    return count == member.bytes && hash.hex_digest() == member.sha256;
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

bool OwnFiles::add_member_copies(const FactoryList& listed, const fs::path& folder,
                                 const LibraryMembers& members) {
    std::vector<fs::path> copies;
    const Status checked = spread_in_order<PendingFile>(
        listed.size(), spread_workers(),
        [&](std::size_t index) -> Result<std::optional<PendingFile>> {
            fs::path path = folder / listed[index];
            if (recorded_.contains(path)) return std::nullopt;
            const records::Member* member = members.at(listed[index]);
            if (member == nullptr || !has_member_size(path, *member))
                return std::unexpected(not_own());
            copies.push_back(path);
            return PendingFile{std::move(path), member};
        },
        [](std::size_t, PendingFile pending) -> Status {
            if (!has_member_digest(pending.path, *pending.member))
                return std::unexpected(not_own());
            return {};
        });
    if (!checked) return false;
    for (const fs::path& path : copies) copies_.insert(path.native());
    return true;
}

bool OwnFiles::all_own(const FactoryList& listed, const fs::path& base) const {
    return std::ranges::all_of(listed, [&](const fs::path& relative) {
        const fs::path path = base / relative;
        return recorded_.contains(path) || copies_.contains(path);
    });
}

}  // namespace hub::install
