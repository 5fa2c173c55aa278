// The download edge function: a ticket for one release file of a product the
// caller owns, with a signed link on the project's own host.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "crypto.hpp"
#include "gateway.hpp"
#include "routes.hpp"

namespace devservice {
namespace fs = std::filesystem;
namespace {

// A ticket URL is the seed's origin, then this prefix, then the percent-encoded object path, then
// a token query.
constexpr const char* SIGNED_PREFIX = "/storage/v1/object/sign/";
constexpr const char* FILES_BUCKET = "product-files";

// The body always carries "error" and carries "reason" only when one is given; the 500 below
// passes an empty reason, so none is sent.
Reply function_error(int status, const std::string& error, const std::string& reason) {
    Json body = {{"error", error}};
    if (!reason.empty()) body["reason"] = reason;
    return json_reply(status, body);
}

// Unreserved characters and '/' pass through, so path segments survive. Every other byte,
// including each byte of a UTF-8 sequence, becomes %XX in upper-case hex: a space gives "%20" and
// "é" gives "%C3%A9".
std::string percent_encode_path(const std::string& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0f]);
        }
    }
    return out;
}

struct FileFacts {
    std::uint64_t size = 0;
    std::string sha256;
};

// Release files are hashed once per size and modification time.
std::expected<FileFacts, std::string> file_facts(const fs::path& file) {
    // Both statics are shared by every request. The lock is dropped while hashing, so two requests
    // may hash the same file at once, and the later one overwrites the entry.
    static std::mutex mutex;
    static std::map<std::string, std::tuple<std::uint64_t, fs::file_time_type, std::string>> cache;
    std::error_code error;
    // Size and modification time are read before the lookup, so a file changed on disk misses the
    // cache and is hashed again.
    std::uint64_t size = fs::file_size(file, error);
    if (error) return std::unexpected(error.message());
    fs::file_time_type modified = fs::last_write_time(file, error);
    if (error) return std::unexpected(error.message());
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(file.string());
        if (it != cache.end() && std::get<0>(it->second) == size &&
            std::get<1>(it->second) == modified) {
            return FileFacts{size, std::get<2>(it->second)};
        }
    }
    auto sha = file_sha256_hex(file);
    if (!sha) return std::unexpected(sha.error());
    std::lock_guard lock(mutex);
    cache[file.string()] = {size, modified, *sha};
    return FileFacts{size, *sha};
}

}  // namespace

// Checks the bearer token, then the JSON body, then ownership, then the artifact, each failure
// with its own status. On success it issues a link token and answers with a ticket.
Reply handle_download_ticket(Service& service, const httplib::Request& request) {
    Caller caller = identify_caller(request, service.state);
    if (caller.state == BearerState::missing)
        return json_reply(401, {{"code", 401}, {"message", "Missing authorization header"}});
    // Expired and invalid tokens get the same reply.
    if (caller.state != BearerState::ok)
        return json_reply(401, {{"code", 401}, {"message", "Invalid JWT"}});

    Json body = parse_json_body(request);
    if (body.is_discarded() || !body.is_object())
        return function_error(400, "Invalid JSON body", "bad_request");
    auto slug = string_field(body, "product_slug");
    auto platform = string_field(body, "platform");
    if (!slug || !platform)
        return function_error(400, "product_slug and platform are required", "bad_request");
    // component is optional and an absent one means the plug-in; any value other than the two
    // names is refused.
    auto component = string_field(body, "component");
    if (component && *component != "plugin" && *component != "factory_library") {
        return function_error(400, "Unknown component", "bad_request");
    }

    const SeedProduct* product = service.state.product(*slug);
    auto owned = service.state.owned_slugs(*caller.account);
    // An unknown slug and a product the caller does not own get the same 404.
    if (!product || std::find(owned.begin(), owned.end(), *slug) == owned.end()) {
        return function_error(404, "This product is not on your account.", "not_owned");
    }

    // A product without a factory library answers a factory request with its
    // plug-in, as the function did before it knew about components.
    bool factory = component == "factory_library" && product->factory_library.has_value();
    const Artifact* artifact = nullptr;
    if (factory) {
        artifact = &*product->factory_library;
    } else if (product->latest_version) {
        auto it = product->artifacts.find(*platform);
        if (it != product->artifacts.end()) artifact = &it->second;
    }
    if (!artifact)
        return function_error(404, "No download is available for this product yet.", "no_artifact");

    // A missing or unreadable file is logged with its cause and answered with a 500 that carries
    // no reason.
    auto facts = file_facts(artifact->file);
    if (!facts) {
        std::fprintf(stderr, "[devservice] release file of %s is unavailable: %s (%s)\n",
                     slug->c_str(), artifact->file.string().c_str(), facts.error().c_str());
        return function_error(500, "The release file is missing on the server.", "");
    }

    // Slug "synth", platform "macos" and file "a b.zip" give "product-files/synth/macos/a b.zip",
    // and the URL ends ".../synth/macos/a%20b.zip". Factory requests use "factory" in place of the
    // platform.
    std::string object = std::string(FILES_BUCKET) + "/" + *slug + "/" +
                         (factory ? "factory" : *platform) + "/" +
                         artifact->file.filename().string();
    std::string token = service.state.issue_link(object, artifact->file);

    Json ticket = Json::object();
    ticket["url"] = service.state.seed().origin + SIGNED_PREFIX + percent_encode_path(object) +
                    "?token=" + token;
    // file_name and version come from the seed, while byte_size and sha256 come from the file on
    // disk.
    ticket["file_name"] = artifact->file_name;
    ticket["byte_size"] = facts->size;
    ticket["version"] = artifact->version;
    ticket["sha256"] = facts->sha256;
    ticket["component"] = factory ? "factory_library" : "plugin";
    if (factory) ticket["content_slug"] = artifact->content_slug;
    // Seeds may bend a ticket (a wrong hash, no hash, another size); null drops a key.
    for (const auto& [key, value] : artifact->ticket_overrides.items()) {
        if (value.is_null())
            ticket.erase(key);
        else
            ticket[key] = value;
    }
    return json_reply(200, ticket);
}

}  // namespace devservice
