// Command line of the devservice executable.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace devservice {

// The optional paths stay empty when their option is absent. main then writes no port file, keeps
// state only in memory, or uses the seed's own files folder.
struct Options {
    std::filesystem::path seed;
    std::filesystem::path tls_dir;
    int port = 0;  // 0: the system picks a free one
    std::optional<std::filesystem::path> port_file;
    std::optional<std::filesystem::path> files_dir;
    std::optional<std::filesystem::path> state_file;
    bool verbose = false;
    bool help = false;
};

// Printed to stdout for --help, and to stderr after the error message when parsing fails.
inline constexpr const char* USAGE =
    "usage: devservice --tls-dir DIR [--seed FILE] [--port N] [--port-file FILE] [--files DIR] "
    "[--state FILE] [--verbose]\n"
    "  --tls-dir DIR     folder holding server.pem and server.key (see make-ca.sh)\n"
    "  --seed FILE       seed data (default: the seed.json beside the sources)\n"
    "  --port N          loopback port; 0 picks a free one (default 0)\n"
    "  --port-file FILE  write the port there once listening\n"
    "  --files DIR       folder of release files, instead of the seed's files_dir\n"
    "  --state FILE      keep sessions and claimed purchases there, across restarts\n"
    "  --verbose         one line per request on standard error\n";

// On failure the error string is the bare message, without the usage text or a program prefix.
std::expected<Options, std::string> parse_options(int argc, char** argv,
                                                  std::filesystem::path default_seed);

}  // namespace devservice
