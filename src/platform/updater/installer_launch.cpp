/*
 * Writes an installer's bytes into a fresh mkdtemp folder as an owner-only executable, then spawns
 * it in a new session with its standard streams on /dev/null. start_installer_detached drives the
 * chain: write_installer makes the folder and calls write_private_executable for the file. A
 * failure at any step removes what that call created. On success nothing is deleted, since the
 * spawned program runs from that file.
 */
#include "platform/updater/installer_launch.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/try.hpp"

extern char** environ;

namespace hub::platform {

namespace {

// Builds "context: message (os error N)", the text of every failure here.
PlatformError os_error(std::string_view context, int error) {
    return PlatformError{std::string(context) + ": " + std::strerror(error) + " (os error " +
                         std::to_string(error) + ")"};
}

std::filesystem::path temp_root() {
    const char* dir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("/tmp");
}

}  // namespace

std::expected<void, PlatformError> write_private_executable(const std::filesystem::path& file,
                                                            std::string_view bytes) {
    // O_EXCL with O_NOFOLLOW makes open fail when anything, a symlink included, is already at the
    // path; the 0700 mode is still narrowed by the umask.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return std::unexpected(os_error("could not write the installer", errno));
    std::size_t written = 0;
    int failure = 0;
    // A short write resumes where it stopped and EINTR retries; any other error ends the loop and
    // keeps its errno.
    while (written < bytes.size() && !failure) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno != EINTR) failure = errno;
        if (n > 0) written += static_cast<std::size_t>(n);
    }
    // Not forced to storage: it runs at once, from the same files, and a crash makes it moot.
    if (close(fd) != 0 && !failure) failure = errno;
    // A failed close counts only when the writes went through, so the first error is the one
    // reported; the partial file is then unlinked.
    if (failure) {
        unlink(file.c_str());
        return std::unexpected(os_error("could not write the installer", failure));
    }
    return {};
}

std::expected<std::filesystem::path, PlatformError> write_installer(std::string_view bytes) {
    // mkdtemp fills in the X's in place and creates the folder with mode 0700, which is why the
    // string's own buffer is passed.
    std::string folder = (temp_root() / "zorva-hub-update-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return std::unexpected(os_error("could not write the installer", errno));
    const auto path = std::filesystem::path(folder) / "installer";
    if (auto written = write_private_executable(path, bytes); !written) {
        std::error_code ignored;
        // Removes the new folder with any partial file; cleanup errors are ignored so the write
        // error is the one returned.
        std::filesystem::remove_all(folder, ignored);
        return std::unexpected(written.error());
    }
    return path;
}

std::expected<void, PlatformError> start_installer_detached(
    std::string_view installer_bytes, const std::vector<std::string>& arguments) {
    const std::filesystem::path path = HUB_TRY(write_installer(installer_bytes));

    std::vector<char*> argv;
    std::string program = path.string();
    argv.push_back(program.data());
    // argv needs mutable char*, so the arguments are copied; program and args outlive posix_spawn
    // as locals.
    std::vector<std::string> args = arguments;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // Its own session: closing the window or the terminal does not take the installer along.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // In the child, descriptors 0, 1 and 2 are reopened on /dev/null, read-only for 0 and
    // write-only for the others.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    pid_t pid = 0;
    // posix_spawn returns its error number rather than setting errno, so rc goes to os_error as it
    // is; the child gets this process's environment.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(path.parent_path(), ignored);
        return std::unexpected(os_error("could not start the installer", rc));
    }
    return {};
}

}  // namespace hub::platform
