#include "install/work_folders.hpp"

#include <string>

#include "platform/process/process_id.hpp"

namespace hub::install {

std::uint64_t next_install_folder_number() {
    return INSTALL_FOLDER_COUNTER.fetch_add(1, std::memory_order_relaxed);
}

std::filesystem::path install_workspace(const std::filesystem::path& folder) {
    return folder / ("open-" + std::to_string(platform::current_process_id()) + "-" +
                     std::to_string(next_install_folder_number()));
}

}  // namespace hub::install
