// Storage: signed links to release files, and the public bucket objects
// (the update feed among them). Neither needs the key or a bearer token.
#include <filesystem>

#include "clock.hpp"
#include "routes.hpp"

namespace devservice {
namespace fs = std::filesystem;
namespace {

constexpr const char* SIGNED_PREFIX = "/storage/v1/object/sign/";
constexpr const char* PUBLIC_PREFIX = "/storage/v1/object/public/";
constexpr const char* UPDATE_FEED_OBJECT = "hub-releases/latest.json";

// Builds the error body in the storage service's shape, with the status repeated as a string.
Reply storage_error(int status, const std::string& error, const std::string& message) {
    return json_reply(
        status, {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

Reply not_found() { return storage_error(404, "not_found", "Object not found"); }

// Missing files and non-regular files both give 404. Only .zip gets its own content type, and the
// reply carries the path and size rather than the bytes.
Reply file_reply(const fs::path& file) {
    std::error_code error;
    std::uint64_t size = fs::file_size(file, error);
    if (error || !fs::is_regular_file(file, error)) return not_found();
    Reply reply;
    reply.status = 200;
    reply.content_type =
        file.extension() == ".zip" ? "application/zip" : "application/octet-stream";
    reply.file = file;
    reply.file_size = size;
    reply.headers.emplace_back("Cache-Control", "no-cache");
    return reply;
}

}  // namespace

// The object is the path after the prefix, and the token must belong to a link issued for exactly
// that object, so a token issued for one object is refused on another. An expiry equal to now
// already counts as expired.
Reply handle_signed_object(Service& service, const httplib::Request& request) {
    if (!request.has_param("token")) {
        return storage_error(400, "Error", "querystring must have required property 'token'");
    }
    std::string object = request.path.substr(std::string_view(SIGNED_PREFIX).size());
    auto link = service.state.link(request.get_param_value("token"));
    if (!link || link->object != object)
        return storage_error(400, "InvalidJWT", "invalid signature");
    if (now_ms() >= link->expires_at_ms) return storage_error(400, "InvalidJWT", "jwt expired");
    return file_reply(link->file);
}

// When the seed has an update feed, the feed object is answered from that JSON, ahead of any
// public object of the same name.
Reply handle_public_object(Service& service, const httplib::Request& request) {
    std::string object = request.path.substr(std::string_view(PUBLIC_PREFIX).size());
    const Seed& seed = service.state.seed();
    if (object == UPDATE_FEED_OBJECT && seed.update_feed) return json_reply(200, *seed.update_feed);
    auto it = seed.public_objects.find(object);
    if (it == seed.public_objects.end()) return not_found();
    return file_reply(it->second);
}

}  // namespace devservice
