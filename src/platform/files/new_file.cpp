/*
 * Closes the descriptor now, turning a failing close into a file error.
 */
#include "platform/files/new_file.hpp"

namespace hub::platform {

FileResult<void> NewFile::close() {
    if (!fd_.close()) return std::unexpected(last_file_error());
    return {};
}

}  // namespace hub::platform
