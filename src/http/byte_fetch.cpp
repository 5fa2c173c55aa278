/*
 * Performs one blocking GET with libcurl and gathers the body in memory through keep(), which
 * enforces the size cap. Transfer settings, connect-to overrides and the address are applied in
 * order, each only while every earlier step has returned CURLE_OK. The result is the status with
 * the bytes, or an HttpError that names the URL.
 */
#include "http/byte_fetch.hpp"

#include <curl/curl.h>

#include "http/transfer_settings.hpp"

namespace hub::http {

namespace {

struct ByteSink {
    std::string bytes;
    std::size_t max_bytes = 0;
    bool overflow = false;
};

std::size_t keep(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<ByteSink*>(user);
    const std::size_t n = size * count;
    // The test compares against the room left rather than adding sizes, so it cannot overflow, and
    // bytes.size() never passes max_bytes. With a cap of 10 and 8 bytes kept, a 3-byte piece sets
    // overflow.
    if (n > sink->max_bytes - sink->bytes.size()) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->bytes.append(data, n);
    return n;
}

}  // namespace

std::expected<FetchedBytes, HttpError> fetch_bytes(const HttpClientSettings& settings,
                                                   const std::string& url, std::size_t max_bytes) {
    EasyPtr easy(curl_easy_init());
    if (!easy) return std::unexpected(HttpError::builder());
    CURL* h = easy.get();
    char error_buffer[CURL_ERROR_SIZE] = {};
    ByteSink sink;
    sink.max_bytes = max_bytes;

    auto rc = static_cast<CURLcode>(apply_transfer_settings(h, settings, nullptr));
    // connect_to and address own lists and handles that libcurl points at, so they must outlive
    // curl_easy_perform below.
    ListPtr connect_to;
    if (rc == CURLE_OK) rc = static_cast<CURLcode>(apply_connect_to(h, settings, connect_to));
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    AddressPtr address;
    if (rc == CURLE_OK) rc = static_cast<CURLcode>(apply_address(h, url, address));
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_WRITEFUNCTION, &keep);
    set(CURLOPT_WRITEDATA, &sink);
    if (rc == CURLE_OK) rc = curl_easy_perform(h);

    // This is checked before rc because the aborted write reaches libcurl as a write error.
    // Reporting the cap says more than libcurl's own text.
    if (sink.overflow)
        return std::unexpected(
            HttpError{static_cast<int>(CURLE_WRITE_ERROR), 0,
                      "the reply is larger than " + std::to_string(max_bytes) + " bytes", url});
    if (rc != CURLE_OK) {
        long os_errno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
        std::string description = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
        return std::unexpected(
            HttpError{static_cast<int>(rc), os_errno, std::move(description), url});
    }
    FetchedBytes fetched;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &fetched.status);
    fetched.bytes = std::move(sink.bytes);
    return fetched;
}

}  // namespace hub::http
