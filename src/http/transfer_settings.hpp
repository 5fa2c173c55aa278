#pragma once
// What every libcurl transfer of this layer shares: owned handles and the client's settings
// applied to an easy handle (https only, no redirects, the trust anchors). Only src/http's own
// sources use it; handles travel as libcurl's opaque pointers, results as libcurl's numbers.

#include <memory>
#include <string>

#include "http/curl_address.hpp"
#include "http/http_client.hpp"

struct curl_slist;

namespace hub::http {

struct EasyFree {
    void operator()(void* easy) const;
};
struct ListFree {
    void operator()(curl_slist* list) const;
};
using EasyPtr = std::unique_ptr<void, EasyFree>;
using ListPtr = std::unique_ptr<curl_slist, ListFree>;

// libcurl's process-wide set-up, made once; false when it failed.
bool curl_ready();

// Appends one line to a libcurl list; false when memory runs out.
bool append_line(ListPtr& list, const std::string& line);

// The settings every transfer shares (a CURLcode as a number). Fails only when libcurl lacks
// something they need.
int apply_transfer_settings(void* easy, const HttpClientSettings& settings, void* share);
// The request's address (`request_address`); `address` holds it and must outlive the transfer.
int apply_address(void* easy, const std::string& url, AddressPtr& address);
// The connection mapping; `connect_to` holds it and must outlive the transfer.
int apply_connect_to(void* easy, const HttpClientSettings& settings, ListPtr& connect_to);

}  // namespace hub::http
