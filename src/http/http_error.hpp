#pragma once
// A failure of the HTTPS client, in the classes that decide what the user is told.

#include <curl/curl.h>

#include <optional>
#include <string>

#include "base/hub_error.hpp"

namespace hub {

struct HttpError {
    // libcurl's result for the transfer; CURLE_FAILED_INIT when no client could be built.
    CURLcode code = CURLE_OK;
    // The operating system's error behind it (CURLINFO_OS_ERRNO), when there is one.
    long os_errno = 0;
    // The client's own description of the failure.
    std::string description;
    // The address of the request, when the client knows it.
    std::optional<std::string> url;

    static HttpError builder() { return HttpError{CURLE_FAILED_INIT, 0, "builder error", std::nullopt}; }
};

// Time-outs first (anywhere in the chain), then connection failures, undecodable bodies and
// failures while sending; anything else is internal with the client's description.
HubError hub_error_from_http(const HttpError& error);

}  // namespace hub
