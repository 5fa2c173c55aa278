#pragma once
// What every libcurl transfer of this layer shares: owned handles and the client's settings
// applied to an easy handle (https only, no redirects, the trust anchors).

#include <curl/curl.h>

#include <memory>
#include <string>

#include "http/http_client.hpp"

namespace hub::http {

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using ListPtr = std::unique_ptr<curl_slist, ListFree>;

// Appends one line to a libcurl list; false when memory runs out.
bool append_line(ListPtr& list, const std::string& line);

// The settings every transfer shares, and the connection mapping in `connect_to` (which must
// outlive the transfer). Fails only when libcurl lacks something they need.
CURLcode apply_transfer_settings(CURL* easy, const HttpClientSettings& settings, CURLSH* share);
CURLcode apply_connect_to(CURL* easy, const HttpClientSettings& settings, ListPtr& connect_to);

}  // namespace hub::http
