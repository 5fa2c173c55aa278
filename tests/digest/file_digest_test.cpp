// A file of a known size is hashed only when what was opened is that regular file: never through
// a link, never by waiting on a pipe, whatever stands at the name when it is opened.

#include "digest/file_digest.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "support/patience.hpp"
#include "support/pipe_at_open.hpp"
#include "support/temp_dir.hpp"

namespace hub::digest {
namespace {

namespace fs = std::filesystem;
using hub::testing::TempDir;
using hub::testing::write_file;

constexpr std::string_view NONE = "none";

// What `call` answers, run in a child process: nothing when the child does not end within the
// shared patience (it hangs, and is killed), so a hang fails the test instead of stalling it.
std::optional<std::string> answer_in_child(const std::function<std::string()>& call) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        const std::string answer = call();
        const bool written =
            ::write(out[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    int status = 0;
    const bool ended =
        hub::testing::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::string answer;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

std::string hex_or_none(const std::optional<Sha256Digest>& digest) {
    return digest ? digest_hex(*digest) : std::string(NONE);
}

TEST(FileDigest, OnlyTheRegularFileOfThatSizeOpenedAtTheNameIsHashed) {
    TempDir dir;
    const std::string bytes(FILE_READ_CHUNK_BYTES * 2 + 17, 'q');
    const std::string digest = sha256_hex(bytes);
    const fs::path file = dir / "package.zip";
    write_file(file, bytes);
    write_file(dir / "empty", "");
    fs::create_symlink(file, dir / "link.zip");
    ASSERT_EQ(::mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.zip");
    write_file(dir / "swapped.zip", bytes);
    // Held open for the child: a path through it, as the installer names its work folder's files.
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const fs::path through_held = "/proc/self/fd/" + std::to_string(held) + "/package.zip";

    struct Case {
        const char* name;
        fs::path path;
        std::uint64_t size;
        std::string answer;
        bool pipe_at_open = false;
    };
    const Case cases[] = {
        {"the regular file of that size", file, bytes.size(), digest},
        {"an empty file of size 0", dir / "empty", 0, sha256_hex("")},
        {"reached through a held folder", through_held, bytes.size(), digest},
        {"one byte more than the file holds", file, bytes.size() + 1, std::string(NONE)},
        {"one byte less than the file holds", file, bytes.size() - 1, std::string(NONE)},
        {"a link to the right file", dir / "link.zip", bytes.size(), std::string(NONE)},
        {"a pipe at the name", dir / "pipe.zip", 0, std::string(NONE)},
        {"a folder", dir / "folder.zip", 0, std::string(NONE)},
        {"a device", "/dev/zero", 0, std::string(NONE)},
        {"nothing at the name", dir / "missing.zip", 0, std::string(NONE)},
        // Looked at as the right file; a pipe stands there by the time it is opened.
        {"the file replaced by a pipe as it is opened", dir / "swapped.zip", bytes.size(),
         std::string(NONE), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = answer_in_child([&] {
            if (c.pipe_at_open) hub::testing::put_pipe_at_next_open(c.path);
            return hex_or_none(sha256_of_file_of_size(c.path, c.size));
        });
        ASSERT_TRUE(answer) << "no answer: the call hung";
        EXPECT_EQ(*answer, c.answer);
    }
    ::close(held);
}

}  // namespace
}  // namespace hub::digest
