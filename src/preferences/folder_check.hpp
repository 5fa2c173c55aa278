#pragma once
// The test of a folder the user has just picked, before it is stored: absolute, creatable, and
// writable.

#include <filesystem>
#include <string_view>

#include "base/hub_error.hpp"

namespace hub::preferences {

inline constexpr std::string_view FOLDER_NOT_USABLE = "that folder could not be used";
inline constexpr std::string_view WRITE_TEST_PREFIX = ".zorva-write-test-";

// ".zorva-write-test-{pid}" inside `folder`.
std::filesystem::path write_test_file(const std::filesystem::path& folder);

// Creates the folder when missing and creates and removes an empty file in it.
[[nodiscard]] Status validate_folder(const std::filesystem::path& folder);

}  // namespace hub::preferences
