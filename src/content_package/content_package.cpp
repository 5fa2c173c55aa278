#include "content_package/content_package.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ascii.hpp"
#include "base/ordered_spread.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"
#include "content_package/content_errors.hpp"
#include "content_package/member_data.hpp"
#include "content_package/signed_manifest.hpp"
#include "digest/sha256.hpp"
#include "package_checks/authenticode.hpp"
#include "package_checks/member_names.hpp"
#include "package_checks/package_extraction.hpp"
#include "platform/files/new_file.hpp"
#include "platform/zip/zip_archive.hpp"

namespace hub::content_package {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t MIN_CONTENT_ENTRIES = 2;
constexpr std::uint64_t MAX_CONTENT_ENTRIES = MAX_MANIFEST_ENTRIES + 1;
constexpr std::string_view PAYLOAD_FOLDER = "payload";

HubError file_error(const platform::FileError& error) { return internal_error(error.description); }

// The manifest entry, opened once it is known to be neither encrypted, a link nor too large.
struct ManifestEntry {
    platform::ZipEntryStream data;
    std::uint64_t declared_size;
};

Result<ManifestEntry> open_manifest_entry(const platform::ZipArchive& archive) {
    const auto index = archive.find(SIGNED_MANIFEST_NAME);
    if (!index) return std::unexpected(untrusted_error(messages::NO_SIGNED_MANIFEST));
    const platform::ZipEntry& info = archive.entry(*index);
    if (info.encrypted) return std::unexpected(untrusted_error(messages::INVALID_SIGNED_MANIFEST));
    auto reader = archive.open_entry(*index);
    if (!reader) return std::unexpected(untrusted_error(messages::NO_SIGNED_MANIFEST));
    if (info.declared_size > MAX_MANIFEST_BYTES || info.is_symlink())
        return std::unexpected(untrusted_error(messages::INVALID_SIGNED_MANIFEST));
    return ManifestEntry{std::move(*reader), info.declared_size};
}

// Copies the manifest entry into the new file "ZORVA-CONTENT.ps1" of the work folder, through
// its handle; answers the digest of what it wrote.
Result<digest::Sha256Digest> extract_manifest(ManifestEntry entry,
                                              const platform::FolderHandle& work) {
    auto created = work.create_new_file(SIGNED_MANIFEST_NAME);
    if (!created) return std::unexpected(file_error(created.error()));
    platform::NewFile file(std::move(*created));
    std::vector<char> buffer(CONTENT_COPY_CHUNK_BYTES);
    // One byte past the declared size is enough to tell that the data runs on.
    const std::uint64_t limit = entry.declared_size + 1;
    std::uint64_t count = 0;
    digest::Sha256 hash;
    while (count < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - count));
        auto got = entry.data.read(std::span<char>(buffer.data(), want));
        if (!got) return std::unexpected(internal_error(got.error().message));
        if (*got == 0) break;
        count += *got;
        hash.update(std::string_view(buffer.data(), *got));
        if (auto written = file.write(std::string_view(buffer.data(), *got)); !written)
            return std::unexpected(file_error(written.error()));
    }
    if (count != entry.declared_size)
        return std::unexpected(untrusted_error(messages::OVERSIZED_MANIFEST));
    if (auto closed = file.close(); !closed) return std::unexpected(file_error(closed.error()));
    return hash.finish();
}

struct JudgedManifest {
    package_checks::AuthenticodeSigner signer;
    std::string text;
};

// The signature verdict on the extracted manifest and its text, both of the very same file: it is
// opened before the tool is named its path and read through that descriptor afterwards, once its
// name is seen to lead to that file still. The same file can hold other bytes after a rewrite in
// place, so the text read must also be what was extracted (`extracted`, its digest).
Result<JudgedManifest> judge_manifest(const platform::FolderHandle& work,
                                      const digest::Sha256Digest& extracted) {
    auto opened = work.open_regular_file(SIGNED_MANIFEST_NAME);
    if (!opened) return std::unexpected(file_error(opened.error()));
    // The tool takes a path; it reaches the folder held, whatever is at its name meanwhile.
    package_checks::AuthenticodeSigner signer =
        HUB_TRY(package_checks::verify_authenticode(work.held_path() / SIGNED_MANIFEST_NAME));
    const auto replaced = [] {
        return std::unexpected(internal_error(std::string(messages::MANIFEST_REPLACED)));
    };
    if (!work.leads_to(SIGNED_MANIFEST_NAME, *opened)) return replaced();
    // One byte more than the extracted file may hold tells a longer text apart.
    auto text = platform::read_up_to(opened->get(), MAX_MANIFEST_BYTES + 1);
    if (!text) return std::unexpected(file_error(text.error()));
    digest::Sha256 read;
    read.update(*text);
    if (read.finish() != extracted) return replaced();
    return JudgedManifest{std::move(signer), std::move(*text)};
}

// A member whose checks passed (and whose payload file was created): its data is read, hashed
// and written later, on a worker thread.
struct PendingMember {
    platform::ZipEntryStream data;
    const records::Member* member;
    std::optional<platform::NewFile> target;
};

Status finish_member(PendingMember pending) {
    platform::NewFile* target = pending.target ? &*pending.target : nullptr;
    HUB_TRY(check_member_data(pending.data, *pending.member, target));
    if (target != nullptr)
        if (auto closed = target->close(); !closed)
            return std::unexpected(file_error(closed.error()));
    return {};
}

Result<std::optional<PendingMember>> prepare_member(
    const platform::ZipArchive& archive, std::size_t index,
    const std::unordered_map<std::string_view, const records::Member*>& listed,
    std::unordered_set<std::string>& seen, const platform::FolderHandle* payload) {
    const platform::ZipEntry* info = &archive.entry(index);
    if (info->encrypted) return std::unexpected(untrusted_error(messages::BAD_MEMBER_ENTRY));
    auto reader = archive.open_entry(index);
    if (!reader) return std::unexpected(damaged_zip_directory_error());
    std::string name = HUB_TRY(package_checks::check_package_member_name(info->raw_name));
    std::ranges::replace(name, '\\', '/');
    if (!seen.insert(ascii_lower(name)).second)
        return std::unexpected(untrusted_error(messages::BAD_MEMBER_ENTRY));
    if (info->is_symlink() || info->is_folder())
        return std::unexpected(untrusted_error(messages::BAD_MEMBER_ENTRY));
    if (name == SIGNED_MANIFEST_NAME) return std::nullopt;

    const auto found = listed.find(name);
    if (found == listed.end()) return std::unexpected(unsigned_member_error());
    const records::Member& member = *found->second;
    if (info->declared_size != member.bytes)
        return std::unexpected(untrusted_error(messages::MEMBER_SIZE_MISMATCH));

    if (payload == nullptr) return PendingMember{std::move(*reader), &member, std::nullopt};
    if (name.empty()) return std::unexpected(invalid_member_path_error());
    auto file = payload->create_new_file_below(name);
    if (!file) return std::unexpected(file_error(file.error().error));
    return PendingMember{std::move(*reader), &member, platform::NewFile(std::move(*file))};
}

}  // namespace

Result<VerifiedContent> verify_content_package(const fs::path& zip, std::string_view expected_slug,
                                               const std::optional<PayloadPlace>& destination,
                                               platform::FileOps& ops) {
    auto opened = platform::ZipArchive::open(zip, MAX_CONTENT_ENTRIES);
    if (!opened) {
        switch (opened.error().failure) {
            case platform::ZipOpenFailure::CannotOpen:
                return std::unexpected(internal_error(opened.error().description));
            case platform::ZipOpenFailure::TooManyEntries:
                return std::unexpected(untrusted_error(messages::UNEXPECTED_FILE_COUNT));
            case platform::ZipOpenFailure::Unreadable:
                break;
        }
        return std::unexpected(untrusted_error(messages::UNREADABLE_ZIP));
    }
    const platform::ZipArchive& archive = *opened;
    const std::uint64_t entries = archive.size();
    if (entries < MIN_CONTENT_ENTRIES || entries > MAX_CONTENT_ENTRIES)
        return std::unexpected(untrusted_error(messages::UNEXPECTED_FILE_COUNT));
    if (!zip.has_parent_path())
        return std::unexpected(untrusted_error(messages::MISSING_STAGING_FOLDER));

    auto made_work = platform::WorkFolder::create_in(zip.parent_path(), ".content-check-",
                                                     CONTENT_CHECK_COUNTER, ops);
    if (!made_work)
        return std::unexpected(
            package_checks::workspace_not_created(made_work.error().description));
    const platform::WorkFolder work = std::move(*made_work);

    ManifestEntry manifest_entry = HUB_TRY(open_manifest_entry(archive));
    const digest::Sha256Digest extracted =
        HUB_TRY(extract_manifest(std::move(manifest_entry), work.handle()));
    JudgedManifest judged = HUB_TRY(judge_manifest(work.handle(), extracted));
    if (!is_valid_utf8(judged.text))
        return std::unexpected(internal_error("stream did not contain valid UTF-8"));
    records::Manifest manifest = HUB_TRY(parse_signed_manifest(judged.text, expected_slug));
    if (entries != manifest.entries.size() + 1)
        return std::unexpected(untrusted_error(messages::EXTRA_FILES));

    std::unordered_map<std::string_view, const records::Member*> listed;
    for (const records::Member& member : manifest.entries) listed.emplace(member.path, &member);
    // A work folder of its own, so that it stays one wherever it moves; made, written and moved
    // out through the handle of the folder held, whatever happens to its name meanwhile.
    std::optional<platform::WorkFolder> payload;
    if (destination) {
        auto made_payload = platform::WorkFolder::create_inside(work, PAYLOAD_FOLDER);
        if (!made_payload) return std::unexpected(file_error(made_payload.error()));
        payload.emplace(std::move(*made_payload));
    }

    // Checks and new files in entry order; the data of several members at once.
    std::unordered_set<std::string> seen;
    HUB_TRY(spread_in_order<PendingMember>(
        archive.size(), spread_workers(),
        [&](std::size_t index) {
            return prepare_member(archive, index, listed, seen,
                                  payload ? &payload->handle() : nullptr);
        },
        [](std::size_t, PendingMember pending) { return finish_member(std::move(pending)); }));

    if (!destination)
        return VerifiedContent{std::move(manifest), std::move(judged.signer), std::nullopt};
    auto moved =
        std::visit([&](const auto& place) { return payload->move_to(place); }, *destination);
    if (!moved) {
        if (moved.error().already_exists)
            return std::unexpected(internal_error(std::string(messages::WORKSPACE_EXISTS)));
        return std::unexpected(file_error(moved.error()));
    }
    return VerifiedContent{std::move(manifest), std::move(judged.signer), std::move(payload)};
}

}  // namespace hub::content_package
