#pragma once
// Development builds talk to the local stand-in service instead of the hosted one: every client
// of the service's host trusts the stand-in's throwaway CA and sends its connections for that
// host to the loopback port named by HUB_DEV_SERVICE_PORT. Other builds add nothing.

#include <expected>
#include <optional>

#include "http/http_client.hpp"
#include "http/http_error.hpp"

namespace hub::http {

[[nodiscard]] std::expected<void, HttpError> add_dev_service(HttpClientSettings& settings);

// Development builds only (other builds answer nothing): a whole number from the environment
// variable `name`, 1 to `max`; nothing when it is unset or empty, an error when it is anything
// else.
[[nodiscard]] std::expected<std::optional<int>, HttpError> dev_env_number(const char* name,
                                                                          int max);

}  // namespace hub::http
