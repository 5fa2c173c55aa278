/*
 * Holds the fixed sentences that the content checks use to refuse a package, and declares the
 * builders that turn a sentence or a fixed case into a HubError. Keeping them here gives the
 * manifest parser, the archive walk and the member data check the same wording for the same
 * refusal.
 */
#pragma once
// The sentences with which a content package is refused. Every one is kind untrusted: the
// package, not the computer, is at fault.

#include <string_view>

#include "base/hub_error.hpp"

namespace hub::content_package {

namespace messages {
inline constexpr std::string_view UNEXPECTED_FORMAT =
    "The content manifest has an unexpected format.";
// Given when the text after the JSON comment is not a signature block, even when the header and
// JSON are well formed.
inline constexpr std::string_view NOT_SIGNED_DOCUMENT =
    "The content manifest is not a signed data document.";
inline constexpr std::string_view UNREADABLE_MANIFEST =
    "The signed content manifest is unreadable.";
// Also covers a wrong schema number, a bad version string, an invalid expected slug and an empty
// or oversized entry list, not only a different product.
inline constexpr std::string_view WRONG_PRODUCT =
    "The signed content manifest does not describe this product.";
inline constexpr std::string_view INVALID_MEMBER =
    "The content manifest contains an invalid or executable member.";
inline constexpr std::string_view INVALID_SIZE_OR_LAYOUT =
    "The content manifest has an invalid size or library layout.";
inline constexpr std::string_view UNREADABLE_ZIP = "The content download is not a readable ZIP.";
// Given both when the archive opener stops at too many entries and when the count falls outside
// the range of two to the manifest limit plus one.
inline constexpr std::string_view UNEXPECTED_FILE_COUNT = "Unexpected content file count.";
inline constexpr std::string_view MISSING_STAGING_FOLDER = "Missing content staging directory.";
inline constexpr std::string_view NO_SIGNED_MANIFEST =
    "The content package has no publisher-signed manifest.";
inline constexpr std::string_view INVALID_SIGNED_MANIFEST = "Invalid signed content manifest.";
inline constexpr std::string_view OVERSIZED_MANIFEST = "Oversized content manifest.";
inline constexpr std::string_view EXTRA_FILES = "Unsigned extra files in the content archive.";
inline constexpr std::string_view BAD_MEMBER_ENTRY =
    "Duplicate, linked, encrypted or directory content member.";
inline constexpr std::string_view MEMBER_SIZE_MISMATCH = "Content member size mismatch.";
inline constexpr std::string_view EXPANDED_PAST_SIZE = "Content expanded past its signed size.";
// Also the verdict when a member's data ends short of its signed size, because that check shares
// this sentence.
inline constexpr std::string_view CHECKSUM_MISMATCH =
    "Content does not match its publisher-signed checksum.";
// Internal, after "Something went wrong: ".
inline constexpr std::string_view WORKSPACE_EXISTS = "Content workspace already exists.";
inline constexpr std::string_view MANIFEST_REPLACED =
    "the extracted content manifest was replaced during its signature check";
}  // namespace messages

HubError untrusted_error(std::string_view text);
HubError damaged_zip_directory_error();
HubError unsigned_member_error();
HubError invalid_member_path_error();
HubError damaged_payload_error();
HubError content_size_overflow_error();

}  // namespace hub::content_package
