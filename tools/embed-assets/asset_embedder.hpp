#pragma once
// Turns a front-end build folder into a C++ source holding its Brotli-compressed file table.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hub::embed {

struct DistFile {
    std::string path;  // "/" + the path inside the build folder
    std::string bytes;
};

// Every regular file under `dist`, sorted by path. Fails when the folder has no index.html.
std::expected<std::vector<DistFile>, std::string> read_dist(const std::filesystem::path& dist);

std::string brotli_compress(std::string_view bytes);

// The policy source expression of a script: 'sha256-' + Base64 digest + '.
std::string script_hash_source(std::string_view bytes);

// SHA-256 over everything that shapes the generated source, as hex.
std::string fingerprint(const std::vector<DistFile>& files, std::string_view function_name);

// The generated source: a table defining hub::platform::assets::<function_name>().
std::string render_table_source(const std::vector<DistFile>& files, std::string_view function_name,
                                std::string_view fingerprint_hex);

// The first line of a generated source, which carries its fingerprint.
std::string fingerprint_line(std::string_view fingerprint_hex);

}  // namespace hub::embed
