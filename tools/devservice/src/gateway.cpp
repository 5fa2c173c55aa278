/*
 * Performs the gateway's front checks: first the publishable key from a header or query parameter,
 * then the bearer token resolved against State into a Caller. The JSON helpers parse request
 * bodies without throwing and read string members from them.
 */
#include "gateway.hpp"

#include "seed.hpp"

namespace devservice {

std::optional<Reply> check_api_key(const httplib::Request& request, const std::string& api_key) {
    std::string sent;
    // A header takes precedence over the query parameter, and a present but empty header still
    // counts as sent.
    if (request.has_header("apikey")) {
        sent = request.get_header_value("apikey");
    } else if (request.has_param("apikey")) {
        sent = request.get_param_value("apikey");
    } else {
        return json_reply(401, {{"message", "No API key found in request"},
                                {"hint", "No `apikey` request header or url param was found."}});
    }
    if (sent != api_key) {
        return json_reply(
            401, {{"message", "Invalid API key"},
                  {"hint", "Double check your Supabase `anon` or `service_role` API key."}});
    }
    return std::nullopt;
}

Caller identify_caller(const httplib::Request& request, const State& state) {
    Caller caller;
    if (!request.has_header("Authorization")) return caller;
    std::string value = request.get_header_value("Authorization");
    constexpr std::string_view SCHEME = "bearer ";
    // The scheme is matched without regard to case, so "Bearer x" and "BEARER x" pass. A bare
    // "Bearer " with nothing after it is invalid, as is any other scheme.
    if (value.size() <= SCHEME.size() || lower_ascii(value.substr(0, SCHEME.size())) != SCHEME) {
        caller.state = BearerState::invalid;
        return caller;
    }
    Access access = state.check_access(value.substr(SCHEME.size()));
    // Account and session id are copied whatever the state, so a caller that is not ok may still
    // carry them.
    caller.account = access.account;
    caller.session_id = access.session_id;
    switch (access.state) {
        case AccessState::ok:
            caller.state = BearerState::ok;
            break;
        case AccessState::expired:
            caller.state = BearerState::expired;
            break;
        case AccessState::invalid:
            caller.state = BearerState::invalid;
            break;
    }
    return caller;
}

Json parse_json_body(const httplib::Request& request) {
    return Json::parse(request.body, nullptr, false);
}

}  // namespace devservice

namespace devservice {

// Returns nothing for an absent key or a non-string value such as 5.
std::optional<std::string> string_field(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace devservice
