/*
 * Picks the folder for the single-instance lock and socket: $XDG_RUNTIME_DIR when it names an
 * existing absolute folder, else a per-user folder in the temp directory that is created if needed
 * and then checked to be a real directory owned by this user with no group or other permissions.
 */
#include "platform/single_instance/instance_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hub::platform {

std::expected<std::filesystem::path, PlatformError> instance_folder(std::string_view id) {
    namespace fs = std::filesystem;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // An empty, relative or missing XDG_RUNTIME_DIR falls through to the temp folder; this branch
    // applies no ownership check.
    if (runtime && *runtime && fs::path(runtime).is_absolute() && fs::is_directory(runtime, ec))
        return fs::path(runtime);

    auto folder = fs::temp_directory_path(ec);
    // When the temp directory cannot be determined, "/tmp" is used.
    if (ec) folder = "/tmp";
    folder /= std::string(id) + "-" + std::to_string(geteuid());
    // A folder that already exists is accepted here and vetted by the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(
            PlatformError{"could not create " + folder.string() + ": " + std::strerror(errno)});
    struct stat st {};
    // lstat does not follow links, so a symbolic link planted at this name fails the directory
    // check.
    if (::lstat(folder.c_str(), &st) != 0)
        return std::unexpected(
            PlatformError{"could not inspect " + folder.string() + ": " + std::strerror(errno)});
    // Any group or other bit is refused: mode 0755 gives 0755 & 077 = 055, not zero.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return std::unexpected(
            PlatformError{folder.string() + " is not a private folder of this user"});
    return folder;
}

}  // namespace hub::platform
