#pragma once
// The ProductVersion text of a Windows module's version resource (VS_VERSIONINFO), read by our
// own bounds-checked walk: DOS header, PE header, resource directory, version blocks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hub::platform {

// Fills `out` with exactly `size` bytes from `offset`; false when the file holds fewer.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, std::string& out)>;

// The ProductVersion string in UTF-8, absent when the file is no module or has none.
std::optional<std::string> read_pe_product_version(const ReadAt& read_at);
std::optional<std::string> read_pe_product_version(std::string_view image);

// ProductVersion of a version resource blob alone (the data the resource entry points at).
std::optional<std::string> product_version_of_blob(std::string_view blob);

}  // namespace hub::platform
