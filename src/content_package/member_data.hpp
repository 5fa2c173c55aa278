#pragma once
// One pass over a member's data: counted against its signed size, hashed, and written to the
// payload when a target is given. Nothing past the signed size is ever read on or written.

#include <cstddef>

#include "base/hub_error.hpp"
#include "content_package/zip_archive.hpp"
#include "platform/files/new_file.hpp"
#include "records/manifest.hpp"

namespace hub::content_package {

inline constexpr std::size_t CONTENT_COPY_CHUNK_BYTES = 65'536;

Status check_member_data(ZipEntryReader& reader, const records::Member& member,
                         platform::NewFile* target);

}  // namespace hub::content_package
