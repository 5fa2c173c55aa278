#include "content_package/content_package.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/ordered_spread.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"
#include "content_package/content_errors.hpp"
#include "content_package/member_data.hpp"
#include "content_package/signed_manifest.hpp"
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

// The manifest member read once into memory: these bytes are both what the signature verdict
// judges (written to the work folder) and what is parsed, so the two cannot differ.
Result<std::string> read_manifest_member(const platform::ZipArchive& archive) {
    const auto index = archive.find(SIGNED_MANIFEST_NAME);
    if (!index) return std::unexpected(untrusted_error(messages::NO_SIGNED_MANIFEST));
    const platform::ZipEntry* info = &archive.entry(*index);
    if (info->encrypted) return std::unexpected(untrusted_error(messages::INVALID_SIGNED_MANIFEST));
    auto reader = archive.open_entry(*index);
    if (!reader) return std::unexpected(untrusted_error(messages::NO_SIGNED_MANIFEST));
    if (info->declared_size > MAX_MANIFEST_BYTES || info->is_symlink())
        return std::unexpected(untrusted_error(messages::INVALID_SIGNED_MANIFEST));

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info->declared_size) + 1);
    std::size_t count = 0;
    while (count < bytes.size()) {
        auto got = reader->read(std::span<char>(bytes.data() + count, bytes.size() - count));
        if (!got) return std::unexpected(internal_error(got.error().message));
        if (*got == 0) break;
        count += *got;
    }
    if (count != info->declared_size)
        return std::unexpected(untrusted_error(messages::OVERSIZED_MANIFEST));
    bytes.resize(count);
    return bytes;
}

Result<package_checks::AuthenticodeSigner> judge_manifest(const fs::path& work,
                                                          std::string_view bytes) {
    const fs::path extracted = work / SIGNED_MANIFEST_NAME;
    auto file = platform::NewFile::create(extracted);
    if (!file) return std::unexpected(file_error(file.error()));
    if (auto written = file->write(bytes); !written)
        return std::unexpected(file_error(written.error()));
    if (auto closed = file->close(); !closed) return std::unexpected(file_error(closed.error()));
    return package_checks::verify_authenticode(extracted);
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
    std::unordered_set<std::string>& seen, const fs::path* payload) {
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
    const fs::path target = *payload / fs::path(name);
    if (!target.has_parent_path()) return std::unexpected(invalid_member_path_error());
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return std::unexpected(internal_error(error));
    auto file = platform::NewFile::create(target);
    if (!file) return std::unexpected(file_error(file.error()));
    return PendingMember{std::move(*reader), &member, std::move(*file)};
}

}  // namespace

Result<VerifiedContent> verify_content_package(const fs::path& zip, std::string_view expected_slug,
                                               const std::optional<PayloadPlace>& destination) {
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
                                                     CONTENT_CHECK_COUNTER);
    if (!made_work)
        return std::unexpected(
            package_checks::workspace_not_created(made_work.error().description));
    const platform::WorkFolder work = std::move(*made_work);

    const std::string manifest_bytes = HUB_TRY(read_manifest_member(archive));
    package_checks::AuthenticodeSigner signer =
        HUB_TRY(judge_manifest(work.path(), manifest_bytes));
    if (!is_valid_utf8(manifest_bytes))
        return std::unexpected(internal_error("stream did not contain valid UTF-8"));
    records::Manifest manifest = HUB_TRY(parse_signed_manifest(manifest_bytes, expected_slug));
    if (entries != manifest.entries.size() + 1)
        return std::unexpected(untrusted_error(messages::EXTRA_FILES));

    std::unordered_map<std::string_view, const records::Member*> listed;
    for (const records::Member& member : manifest.entries) listed.emplace(member.path, &member);
    // A work folder of its own, so that it stays one wherever it moves.
    std::optional<platform::WorkFolder> payload;
    if (destination) {
        auto made_payload = platform::WorkFolder::create(work.path() / PAYLOAD_FOLDER);
        if (!made_payload) return std::unexpected(file_error(made_payload.error()));
        payload.emplace(std::move(*made_payload));
    }

    // Members are written through the folder held, whatever happens to its name meanwhile.
    const fs::path payload_root = payload ? payload->handle().held_path() : fs::path();
    // Checks and new files in entry order; the data of several members at once.
    std::unordered_set<std::string> seen;
    HUB_TRY(spread_in_order<PendingMember>(
        archive.size(), spread_workers(),
        [&](std::size_t index) {
            return prepare_member(archive, index, listed, seen, payload ? &payload_root : nullptr);
        },
        [](std::size_t, PendingMember pending) { return finish_member(std::move(pending)); }));

    if (!destination) return VerifiedContent{std::move(manifest), std::move(signer), std::nullopt};
    auto moved =
        std::visit([&](const auto& place) { return payload->move_to(place); }, *destination);
    if (!moved) {
        if (moved.error().already_exists)
            return std::unexpected(internal_error(std::string(messages::WORKSPACE_EXISTS)));
        return std::unexpected(file_error(moved.error()));
    }
    return VerifiedContent{std::move(manifest), std::move(signer), std::move(payload)};
}

}  // namespace hub::content_package
