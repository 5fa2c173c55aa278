/*
 * Applies the settings shared by every libcurl transfer of this layer to an easy handle and owns
 * the handles and lists that libcurl only borrows. curl_ready makes the process-wide set-up once.
 * The apply functions then configure one easy handle, each returning a CURLcode as an int.
 * apply_address and apply_connect_to store what they create in caller-owned pointers, which must
 * outlive the transfer.
 */
#include "http/transfer_settings.hpp"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace hub::http {

bool curl_ready() {
    // The first call's result is kept, so a failed set-up is never retried and every later call
    // also returns false.
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return rc == CURLE_OK;
}

void EasyFree::operator()(void* easy) const { curl_easy_cleanup(easy); }
void ListFree::operator()(curl_slist* list) const { curl_slist_free_all(list); }

// curl_slist_append returns the list's head, so for a non-empty list `grown` is the pointer
// already held.
bool append_line(ListPtr& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    // Released first because reset with the same pointer would free the list that `grown` still
    // heads; a null result leaves the list as it was.
    if (!grown) return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

int apply_transfer_settings(void* easy, const HttpClientSettings& settings, void* share) {
    CURLcode rc = CURLE_OK;
    // Stops at the first option that fails, so rc reports that option's error and later options
    // are not set.
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_USERAGENT, settings.user_agent.c_str());
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Never follow a redirect: it could carry the key and the bearer token to another origin.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    // Zero or a negative value leaves libcurl's default connect timeout in place.
    if (settings.connect_timeout.count() > 0)
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // Downloads are hashed as sent: a content encoding is never undone.
    if (settings.raw_body) set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (settings.receive_buffer_bytes > 0)
        set(CURLOPT_BUFFERSIZE, static_cast<long>(settings.receive_buffer_bytes));
    if (share) set(CURLOPT_SHARE, share);
    if (!settings.ca_file.empty()) set(CURLOPT_CAINFO, settings.ca_file.c_str());
    return rc;
}

// When the address cannot be read, its error is returned and `address` keeps what it held.
int apply_address(void* easy, const std::string& url, AddressPtr& address) {
    auto read = request_address(url);
    if (!read) return read.error();
    address = std::move(*read);
    return curl_easy_setopt(easy, CURLOPT_CURLU, address.get());
}

int apply_connect_to(void* easy, const HttpClientSettings& settings, ListPtr& connect_to) {
    for (const auto& entry : settings.connect_to)
        if (!append_line(connect_to, entry)) return CURLE_OUT_OF_MEMORY;
    // With no connect_to entries, no list exists and the option is left unset, returning CURLE_OK.
    if (!connect_to) return CURLE_OK;
    return curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to.get());
}

}  // namespace hub::http
