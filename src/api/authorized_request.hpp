#pragma once
// Requests of the signed-in user to the data service: the access token as bearer, and after a
// first 401 one forced refresh and one resend; never more than two sends.

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/api_state.hpp"

namespace hub::api {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct PostReply {
    long status = 0;
    std::string body;
};

// key=value pairs joined by "&", both form-encoded.
std::string form_encode_query(const QueryPairs& query);

// The body when the final status is 2xx; otherwise the data service's error.
asio::awaitable<Result<std::string>> authorized_get(auth::ApiState& state, std::string_view path,
                                                    const QueryPairs& query);
// The final status and body, whatever the status; an error only when no reply was obtained.
asio::awaitable<Result<PostReply>> authorized_post(auth::ApiState& state, std::string_view path,
                                                   std::string body_json);

}  // namespace hub::api
