#pragma once
// The process's one handle on the hosted service: the HTTPS client, used by any number of tasks
// without a lock, the blocking pool its requests and the secret store's work run on, and the
// session behind an asynchronous lock under which tokens are tested and refreshed. Registered
// once at start-up; commands receive it as "auth".

#include <memory>
#include <optional>
#include <string_view>

#include "auth/session.hpp"
#include "base/hub_error.hpp"
#include "http/http_client.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::auth {

inline constexpr std::string_view HUB_USER_AGENT = "ZORVA-Hub/0.1.11";
inline constexpr long API_REQUEST_TIMEOUT_SECS = 20;

struct ApiState {
    ApiState(std::shared_ptr<const http::HttpClient> c, runtime::BlockingPool& b)
        : client(std::move(c)), blocking(b) {}

    const std::shared_ptr<const http::HttpClient> client;
    runtime::BlockingPool& blocking;
    runtime::AsyncMutex session_lock;
    // Guarded by session_lock.
    std::optional<Session> session;
};

// The service's HTTPS client (this opens the HTTP stack); built before the runtime exists.
[[nodiscard]] Result<std::shared_ptr<const http::HttpClient>> build_api_client();

}  // namespace hub::auth
