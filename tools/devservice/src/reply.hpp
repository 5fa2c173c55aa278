// A reply before it is written to the wire: either a body held in memory or a
// file streamed from disk. Faults may reshape how it is sent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devservice {

using Json = nlohmann::ordered_json;

struct Reply {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body is this file's first file_size bytes instead of `body`.
    std::optional<std::filesystem::path> file;
    std::uint64_t file_size = 0;

    std::uint64_t body_size() const { return file ? file_size : body.size(); }
};

// Serialises without failing on text that is not UTF-8 (it is replaced).
std::string to_text(const Json& value);

Reply json_reply(int status, const Json& body);
Reply text_reply(int status, std::string body,
                 std::string content_type = "text/plain; charset=utf-8");
Reply empty_reply(int status);

}  // namespace devservice
