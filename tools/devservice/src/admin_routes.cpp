// Test controls under /__admin/: faults, held replies, settings, reset, the request log.
#include "routes.hpp"

namespace devservice {
namespace {

Reply admin_error(int status, const std::string& message) {
    return json_reply(status, {{"error", message}});
}

// Only these three exact spellings pass, including IPv4-mapped IPv6. Any other address gets 403,
// even another loopback address such as 127.0.0.2.
bool from_loopback(const httplib::Request& request) {
    const std::string& a = request.remote_addr;
    return a == "127.0.0.1" || a == "::1" || a == "::ffff:127.0.0.1";
}

// An empty body reads as an empty object. Malformed JSON does not throw: with exceptions off, it
// comes back as a discarded value.
Json body_or_empty(const httplib::Request& request) {
    if (request.body.empty()) return Json::object();
    return Json::parse(request.body, nullptr, false);
}

}  // namespace

// After the loopback check, method and path must match exactly; query parameters are not looked
// at. Anything unmatched is a 404 that names the method and path.
Reply handle_admin(Service& service, const httplib::Request& request) {
    if (!from_loopback(request))
        return admin_error(403, "admin calls are answered on loopback only");
    const std::string& m = request.method;
    const std::string& p = request.path;

    if (m == "POST" && p == "/__admin/fault") {
        Json body = body_or_empty(request);
        auto fault = parse_fault(body);
        if (!fault) return admin_error(400, fault.error());
        return json_reply(200, {{"id", service.faults.add(std::move(*fault))}});
    }
    if (m == "GET" && p == "/__admin/faults") return json_reply(200, service.faults.list());
    // Reset clears faults, the request log and the service state together. Held replies are left
    // to the stopper and /__admin/release.
    if (m == "POST" && p == "/__admin/reset") {
        service.faults.clear();
        service.log.clear();
        service.state.reset();
        return json_reply(200, {{"ok", true}});
    }
    if (m == "GET" && p == "/__admin/config")
        return json_reply(200, settings_json(service.state.settings()));
    if (m == "POST" && p == "/__admin/config") {
        Json body = body_or_empty(request);
        auto settings = service.state.configure(body);
        if (!settings) return admin_error(400, settings.error());
        return json_reply(200, *settings);
    }
    if (m == "GET" && p == "/__admin/requests") return json_reply(200, service.log.entries());
    // Clears only the request log; faults and state stay as they are.
    if (m == "DELETE" && p == "/__admin/requests") {
        service.log.clear();
        return json_reply(200, {{"ok", true}});
    }
    if (m == "GET" && p == "/__admin/held")
        return json_reply(200, {{"held", service.stopper.held()}});
    if (m == "POST" && p == "/__admin/release") {
        // Releases whatever the stopper is holding. GET /__admin/held reports the held replies.
        service.stopper.release();
        return json_reply(200, {{"ok", true}});
    }
    if (m == "POST" && p == "/__admin/expire_tokens") {
        // Expires access tokens without ending sessions. A caller's next request with such a token
        // is seen as expired, and refreshing can still work.
        service.state.expire_access_tokens();
        return json_reply(200, {{"ok", true}});
    }
    return admin_error(404, "no such admin call: " + m + " " + p);
}

}  // namespace devservice
