// What the hosted project's gateway checks before a request reaches a
// service: the publishable key, and the caller's bearer token.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "reply.hpp"
#include "state.hpp"

namespace devservice {

// The gateway's refusal when `apikey` is missing or wrong, else nothing.
std::optional<Reply> check_api_key(const httplib::Request& request, const std::string& api_key);

enum class BearerState { missing, invalid, expired, ok };
struct Caller {
    BearerState state = BearerState::missing;
    std::optional<SeedAccount> account;
    std::string session_id;
};
Caller identify_caller(const httplib::Request& request, const State& state);

Json parse_json_body(const httplib::Request& request);  // discarded value when not JSON
// A body member that is a JSON string, else nothing.
std::optional<std::string> string_field(const Json& body, const char* key);

}  // namespace devservice
