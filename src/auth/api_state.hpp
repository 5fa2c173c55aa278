#pragma once
// The process's one handle on the hosted service: the HTTPS client, used by any number of tasks
// without a lock, and the session behind an asynchronous lock under which tokens are tested and
// refreshed. Registered once at start-up; commands receive it as "auth".

#include <memory>
#include <optional>
#include <string_view>

#include "auth/session.hpp"
#include "base/hub_error.hpp"
#include "http/http_client.hpp"
#include "runtime/async_mutex.hpp"

namespace hub::auth {

inline constexpr std::string_view HUB_USER_AGENT = "ZORVA-Hub/0.1.11";
inline constexpr long API_REQUEST_TIMEOUT_SECS = 20;

struct ApiState {
    std::shared_ptr<const http::HttpClient> client;
    runtime::AsyncMutex session_lock;
    // Guarded by session_lock.
    std::optional<Session> session;
};

Result<std::shared_ptr<ApiState>> build_api_state();

}  // namespace hub::auth
