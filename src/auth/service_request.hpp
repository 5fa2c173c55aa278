#pragma once
// Pieces every request to the hosted service shares: its address on the origin, the key
// header, the bearer header, and sending on the blocking pool.

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "auth/api_state.hpp"
#include "http/http_client.hpp"

namespace hub::auth {

// The service's origin followed by `path_and_query`.
std::string service_url(std::string_view path_and_query);
std::pair<std::string, std::string> api_key_header();
std::pair<std::string, std::string> bearer_header(std::string_view access_token);

// Runs the blocking transfer on the blocking pool; the calling task waits without its thread.
asio::awaitable<Result<http::HttpReply>> send_on_pool(const ApiState& state,
                                                      const http::HttpRequest& request);

}  // namespace hub::auth
