/*
 * Encodes and decodes the hand-over message as NUL-terminated fields: MAGIC, then the working
 * directory, then each argument in order.
 */
#include "platform/single_instance/handover.hpp"

namespace hub::platform {

namespace {
constexpr std::string_view MAGIC = "hub-handover-1";
}

// Fields end with NUL, which no argument or path can contain.
std::string encode_handover(const SecondLaunch& launch) {
    // With working directory "/home" and args {"a"}, the result is MAGIC, "/home" and "a", each
    // followed by NUL.
    std::string out(MAGIC);
    out += '\0';
    out += launch.working_directory;
    out += '\0';
    for (const auto& arg : launch.args) {
        out += arg;
        out += '\0';
    }
    return out;
}

// Splits the bytes at each NUL; two NULs in a row give an empty field, so an empty argument
// survives the round trip.
std::optional<SecondLaunch> decode_handover(std::string_view bytes) {
    std::vector<std::string> fields;
    while (!bytes.empty()) {
        auto end = bytes.find('\0');
        // Trailing bytes with no closing NUL mean a cut or foreign message.
        if (end == std::string_view::npos) return std::nullopt;
        fields.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    // Empty input yields no fields and is refused, as is anything whose first field is not MAGIC.
    if (fields.size() < 2 || fields[0] != MAGIC) return std::nullopt;
    // Fields after the second become the arguments; the second is the working directory.
    SecondLaunch launch{{fields.begin() + 2, fields.end()}, std::move(fields[1])};
    return launch;
}

}  // namespace hub::platform
