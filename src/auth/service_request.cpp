#include "auth/service_request.hpp"

#include "hub/build_config.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::auth {

std::string service_url(std::string_view path_and_query) {
    return std::string(build::BACKEND_BASE_URL) + std::string(path_and_query);
}

std::pair<std::string, std::string> api_key_header() { return {"apikey", build::BACKEND_API_KEY}; }

std::pair<std::string, std::string> bearer_header(std::string_view access_token) {
    return {"Authorization", "Bearer " + std::string(access_token)};
}

asio::awaitable<Result<http::HttpReply>> send_on_pool(const ApiState& state,
                                                      const http::HttpRequest& request) {
    // The request is the caller's named local: it outlives the transfer. (GCC 12 can destroy a
    // by-value coroutine argument twice when it is a temporary of the co_await expression.)
    auto transfer = [&state, &request] { return state.client->send(request); };
    auto reply = co_await runtime::run_blocking(state.blocking, transfer);
    co_return reply;
}

}  // namespace hub::auth
