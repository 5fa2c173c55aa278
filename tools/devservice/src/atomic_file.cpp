/*
 * Writes content to a .tmp sibling, flushes it, and renames it over the target. It returns false
 * if the flush or the rename fails, and either failure can leave the .tmp file behind.
 */
#include "atomic_file.hpp"

#include <fstream>

namespace devservice {

bool write_file_atomically(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

}  // namespace devservice
