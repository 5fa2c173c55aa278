#pragma once
// A failure of the HTTPS client, in the classes that decide what the user is told.

#include <optional>
#include <string>

#include "base/hub_error.hpp"

namespace hub {

struct HttpError {
    // libcurl's result number for the transfer (0: none); BUILDER_CODE when no client or
    // request could be built. Only src/http knows what the numbers mean.
    int code = 0;
    // The operating system's error behind it (CURLINFO_OS_ERRNO), when there is one.
    long os_errno = 0;
    // The client's own description of the failure.
    std::string description;
    // The address of the request, when the client knows it.
    std::optional<std::string> url;

    static constexpr int BUILDER_CODE = 2;  // libcurl's "failed init"
    static HttpError builder(std::string description = "builder error") {
        return HttpError{BUILDER_CODE, 0, std::move(description), std::nullopt};
    }
};

// Time-outs first (anywhere in the chain), then connection failures, undecodable bodies and
// failures while sending; anything else is internal with the client's description and the
// address as a message may show it (`http::address_for_message`).
HubError hub_error_from_http(const HttpError& error);

}  // namespace hub
