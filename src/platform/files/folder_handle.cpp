#include "platform/files/folder_handle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace hub::platform {

namespace {
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
}

FileResult<FolderHandle> FolderHandle::open(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), FOLDER_FLAGS));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    return FolderHandle(std::move(fd));
}

FileResult<FolderHandle> FolderHandle::make_folders(std::string_view relative) const {
    Descriptor current(::dup(fd_.get()));
    if (current.get() < 0) return std::unexpected(last_file_error());
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative =
            slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
        if (name.empty()) continue;
        if (::mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            return std::unexpected(last_file_error());
        Descriptor next(::openat(current.get(), name.c_str(), FOLDER_FLAGS));
        if (next.get() < 0) return std::unexpected(last_file_error());
        current = std::move(next);
    }
    return FolderHandle(std::move(current));
}

FileResult<Descriptor> FolderHandle::create_new_file(std::string_view name) const {
    const std::string leaf(name);
    Descriptor fd(::openat(fd_.get(), leaf.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    return fd;
}

}  // namespace hub::platform
