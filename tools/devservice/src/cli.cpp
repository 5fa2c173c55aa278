/*
 * Turns the argument vector into Options, starting from the caller's default seed path, and
 * reports failures as a message instead of exiting. Every option except --help and --verbose
 * consumes the next argument as its value.
 */
#include "cli.hpp"

#include <charconv>
#include <string_view>

namespace devservice {

std::expected<Options, std::string> parse_options(int argc, char** argv,
                                                  std::filesystem::path default_seed) {
    Options options;
    options.seed = std::move(default_seed);
    // tls_dir has no default, so its presence is tracked here and checked only after the loop.
    bool have_tls = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Help returns at once, before a missing --tls-dir is reported and before any later
        // argument is looked at.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        // This check runs before the option name is matched, so an unknown option given last
        // reports "missing value" rather than "unknown option".
        if (i + 1 >= argc) return std::unexpected("missing value after " + std::string(arg));
        std::string value = argv[++i];
        if (arg == "--seed") {
            options.seed = value;
        } else if (arg == "--tls-dir") {
            options.tls_dir = value;
            have_tls = true;
        } else if (arg == "--port-file") {
            options.port_file = value;
        } else if (arg == "--files") {
            options.files_dir = value;
        } else if (arg == "--state") {
            options.state_file = value;
        } else if (arg == "--port") {
            // from_chars must consume the whole value. "80x" stops at 'x' and is refused, "70000"
            // fails the range test, and "-1" parses but fails the lower bound.
            auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options.port);
            if (error != std::errc() || end != value.data() + value.size() || options.port < 0 ||
                options.port > 65535) {
                return std::unexpected("--port needs a number from 0 to 65535");
            }
        } else {
            return std::unexpected("unknown option " + std::string(arg));
        }
    }
    if (!have_tls) return std::unexpected("--tls-dir is required");
    return options;
}

}  // namespace devservice
