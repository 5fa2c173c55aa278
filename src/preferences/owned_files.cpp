/*
 * Reads a whole regular file into memory, turns a path into UTF-8 text by copying each valid
 * sequence and putting one replacement character in place of each invalid run, and creates a
 * folder with its parents. create_folder names the folder through path_text in its error.
 */
#include "preferences/owned_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace hub::preferences {

namespace fs = std::filesystem;

std::optional<std::string> read_whole_file(const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device, which the regular-file test
    // below then turns away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    // Anything but a regular file, like a failed fstat, yields nullopt; an empty regular file
    // yields an empty string.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.emplace();
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // A read error drops everything read so far, so the caller never gets a partial
                // text.
                text.reset();
                break;
            }
            text->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return text;
}

namespace {
// How many bytes at the start of `s` form a UTF-8 sequence: its length when the whole sequence is
// valid, else the negated length of its longest valid beginning (at least one byte), which one
// replacement character stands for.
int utf8_sequence(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Tighter second-byte bounds reject overlong forms after E0 and F0, UTF-16 surrogates
        // after ED, and values above U+10FFFF after F4.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    std::size_t good = 1;
    // Stops at the end of the text too, so a sequence cut short, such as E2 82 as the last two
    // bytes, counts as -2 and becomes one replacement character.
    while (good < length && good < s.size()) {
        const std::uint8_t lo = good == 1 ? low : 0x80, hi = good == 1 ? high : 0xBF;
        if (b(good) < lo || b(good) > hi) break;
        ++good;
    }
    return good == length ? static_cast<int>(length) : -static_cast<int>(good);
}
}  // namespace

std::string path_text(const fs::path& path) {
    std::string_view rest = path.native();
    std::string out;
    out.reserve(rest.size());
    while (!rest.empty()) {
        const int n = utf8_sequence(rest);
        if (n > 0) {
            out.append(rest.substr(0, static_cast<std::size_t>(n)));
        } else {
            out += "\xEF\xBF\xBD";
        }
        rest.remove_prefix(static_cast<std::size_t>(n > 0 ? n : -n));
    }
    return out;
}

Status create_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected(internal_error("could not create " + path_text(folder) + ": " +
                                              describe_error_code(error)));
    return {};
}

}  // namespace hub::preferences
