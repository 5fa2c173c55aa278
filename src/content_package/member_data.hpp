#pragma once
// One pass over a member's data: counted against its signed size, hashed, and written to the
// payload when a target is given. Nothing past the signed size is ever read on or written.

#include <cstddef>

#include "base/hub_error.hpp"
#include "platform/files/new_file.hpp"
#include "platform/zip/zip_archive.hpp"
#include "records/manifest.hpp"

namespace hub::content_package {

inline constexpr std::size_t CONTENT_COPY_CHUNK_BYTES = 65'536;

[[nodiscard]] Status check_member_data(platform::ZipEntryStream& reader,
                                       const records::Member& member, platform::NewFile* target);

}  // namespace hub::content_package
