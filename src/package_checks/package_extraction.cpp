/*
 * Extracts a Windows plug-in ZIP into a workspace under limits on the entry count and on per-file
 * and total declared sizes. Every member name is checked, and duplicate names are refused
 * regardless of ASCII case. spread_in_order calls prepare_entry for each entry, which updates the
 * shared name set and running total and creates folders and empty files. It then hands each
 * pending file to finish_copy, which streams the data up to the declared size. On failure the
 * workspace is emptied, and the path overload also removes the folder it created. Untrusted errors
 * describe the package to the user, and internal errors describe a local failure.
 */
#include "package_checks/package_extraction.hpp"

#include <unordered_set>

#include "base/ascii.hpp"
#include "base/ordered_spread.hpp"
#include "base/try.hpp"
#include "package_checks/member_names.hpp"
#include "platform/files/folder_handle.hpp"
#include "platform/files/own_folder_removal.hpp"
#include "platform/zip/zip_archive.hpp"

namespace hub::package_checks {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOT_A_ZIP = "That Windows download is not a readable ZIP package.";
constexpr std::string_view ENTRY_COUNT = "That Windows download has an unexpected number of files.";
constexpr std::string_view ENCRYPTED_OR_LINK =
    "That Windows download contains an encrypted file or a link.";
constexpr std::string_view DAMAGED_DIRECTORY = "That Windows download has a damaged ZIP directory.";
constexpr std::string_view SAME_NAME =
    "That Windows download contains two files with the same name.";
constexpr std::string_view LARGE_FILE =
    "That Windows download contains an unexpectedly large file.";
constexpr std::string_view TOO_LARGE = "That Windows download is too large to open.";
constexpr std::string_view NO_DIRECTORY =
    "That Windows download contains a file without a directory.";
// What the inflater delivers beyond the declared size is never written.
constexpr std::string_view PAST_DECLARED_SIZE =
    "the data is longer than the size its ZIP directory declares";

constexpr std::size_t COPY_BUFFER_BYTES = 256 * 1024;

HubError untrusted(std::string_view message) { return hub_error(ErrorKind::Untrusted, message); }

HubError internal(std::string_view context, std::string_view detail) {
    return internal_error(std::string(context) + ": " + std::string(detail));
}

constexpr std::string_view WORKSPACE_NOT_CREATED = "could not create the package workspace";

Status copy_data(platform::ZipEntryStream& data, int fd, std::uint64_t declared_size) {
    static constexpr std::string_view CONTEXT = "could not extract the Windows package";
    std::vector<char> buffer(COPY_BUFFER_BYTES);
    std::uint64_t written = 0;
    for (;;) {
        auto got = data.read(buffer);
        if (!got) return std::unexpected(internal(CONTEXT, got.error().message));
        // A read of zero bytes ends the copy, whatever has been written so far.
        if (*got == 0) return {};
        // written never exceeds declared_size, so the subtraction cannot wrap. For example, with
        // 100 bytes declared and 90 written, a 20-byte read is refused before any of it is
        // written.
        if (*got > declared_size - written)
            return std::unexpected(internal(CONTEXT, PAST_DECLARED_SIZE));
        if (auto w = platform::write_all(fd, std::string_view(buffer.data(), *got)); !w)
            return std::unexpected(internal(CONTEXT, w.error().description));
        written += *got;
    }
}

// A file entry whose checks passed and whose file was created: its data is copied later, on a
// worker thread.
struct PendingCopy {
    // The entry's data stream, opened while the entry was checked.
    platform::ZipEntryStream data;
    // The newly created output file, which finish_copy writes and closes.
    platform::Descriptor file;
    std::uint64_t declared_size;
};

Status finish_copy(PendingCopy copy) {
    HUB_TRY(copy_data(copy.data, copy.file.get(), copy.declared_size));
    // A failed close is reported, because written data may not have reached the file.
    if (!copy.file.close())
        return std::unexpected(internal("could not extract the Windows package",
                                        platform::last_file_error().description));
    return {};
}

// Every check of one entry in order, then its folder or its new file; the data is left to
// `finish_copy`.
Result<std::optional<PendingCopy>> prepare_entry(const platform::ZipArchive& zip, std::size_t index,
                                                 const platform::FolderHandle& root,
                                                 std::unordered_set<std::string>& seen,
                                                 std::uint64_t& total) {
    const platform::ZipEntry& entry = zip.entry(index);
    if (entry.encrypted) return std::unexpected(untrusted(ENCRYPTED_OR_LINK));
    // Because the entry is opened before the link test, a member that cannot be opened is reported
    // as damaged even if it is also a link.
    auto data = zip.open_entry(index);
    if (!data) return std::unexpected(untrusted(DAMAGED_DIRECTORY));
    if (entry.is_symlink()) return std::unexpected(untrusted(ENCRYPTED_OR_LINK));
    // A bad name stops the whole extraction with the error that check_package_member_name gave.
    const std::string relative = HUB_TRY(check_package_member_name(entry.raw_name));

    // Names are compared in lowercase, so "A.dll" and "a.DLL" collide, as they would on Windows; a
    // folder entry "Foo/" and a file "foo" collide too.
    if (!seen.insert(ascii_lower(relative)).second) return std::unexpected(untrusted(SAME_NAME));
    // Each declared size is capped before it joins the running total, and a folder entry's
    // declared size counts toward the total as well.
    if (entry.declared_size > MAX_PACKAGE_FILE_BYTES) return std::unexpected(untrusted(LARGE_FILE));
    total += entry.declared_size;
    if (total > MAX_PACKAGE_TOTAL_BYTES) return std::unexpected(untrusted(TOO_LARGE));

    static constexpr std::string_view FOLDER_FAILED = "could not create a package directory";
    // A folder entry yields no pending copy, so no data is copied for it later.
    if (entry.is_folder()) {
        if (auto made = root.make_folders(relative); !made)
            return std::unexpected(internal(FOLDER_FAILED, made.error().description));
        return std::nullopt;
    }
    if (relative.empty()) return std::unexpected(untrusted(NO_DIRECTORY));
    // The file is created now, in entry order, while its data waits to be copied.
    auto file = root.create_new_file_below(relative);
    if (!file) {
        // in_folders separates a failure to make the parent folders from a failure to create the
        // file itself, so each gets its own message.
        if (file.error().in_folders)
            return std::unexpected(internal(FOLDER_FAILED, file.error().error.description));
        return std::unexpected(
            internal("could not create an extracted package file", file.error().error.description));
    }
    return PendingCopy{std::move(*data), std::move(*file), entry.declared_size};
}

}  // namespace

HubError workspace_not_created(std::string_view cause) {
    return internal(WORKSPACE_NOT_CREATED, cause);
}

Status extract_windows_package(const fs::path& zip, const platform::FolderHandle& workspace) {
    // The entry limit is passed to the reader, which reports a larger directory as TooManyEntries.
    auto archive = platform::ZipArchive::open(zip, MAX_PACKAGE_ENTRIES);
    if (!archive) {
        // Only failing to open the file itself is an internal error; an unreadable archive or too
        // many entries is the package's fault and is untrusted.
        switch (archive.error().failure) {
            case platform::ZipOpenFailure::CannotOpen:
                return std::unexpected(
                    internal("could not open the Windows package", archive.error().description));
            case platform::ZipOpenFailure::TooManyEntries:
                return std::unexpected(untrusted(ENTRY_COUNT));
            case platform::ZipOpenFailure::Unreadable:
                break;
        }
        return std::unexpected(untrusted(NOT_A_ZIP));
    }
    // An archive with no entries is refused as well.
    if (archive->size() < 1 || archive->size() > MAX_PACKAGE_ENTRIES)
        return std::unexpected(untrusted(ENTRY_COUNT));

    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    // Checks, folders and new files in entry order; the data of several files at once.
    Status extracted = spread_in_order<PendingCopy>(
        archive->size(), spread_workers(),
        [&](std::size_t i) { return prepare_entry(*archive, i, workspace, seen, total); },
        [](std::size_t, PendingCopy copy) { return finish_copy(std::move(copy)); });
    // A partial extraction is emptied so that nothing half-checked stays in the workspace; a
    // failure to empty it is ignored so that the first error is returned.
    if (!extracted) (void)platform::empty_folder(workspace);
    return extracted;
}

Status extract_windows_package(const fs::path& zip, const fs::path& workspace) {
    auto made = platform::FolderHandle::create_new(workspace);
    if (!made) return std::unexpected(workspace_not_created(made.error().description));
    // The identity is taken at creation so that removal after a failure targets this folder; when
    // no identity is available, nothing is removed.
    const auto identity = made->identity();
    Status extracted = extract_windows_package(zip, *made);
    if (!extracted && identity) (void)platform::remove_own_folder(workspace, *identity);
    return extracted;
}

}  // namespace hub::package_checks
