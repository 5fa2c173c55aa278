#pragma once
// One request's libcurl handle with everything it points at (settings, headers, the stall
// watch, the error buffer), set up by HttpClient::prepare and performed by a TransferEngine.
// Only src/http uses it; the handle travels as libcurl's opaque pointer.

#include <memory>

#include "http/http_error.hpp"

namespace hub::http {

class PreparedTransfer {
  public:
    ~PreparedTransfer();
    PreparedTransfer(const PreparedTransfer&) = delete;
    PreparedTransfer& operator=(const PreparedTransfer&) = delete;

    // The easy handle (CURL*).
    void* easy() const;
    // Whether the set-up succeeded; otherwise failure(setup_code()) says why.
    bool ready() const;
    int setup_code() const;
    // The reply's status once its head has arrived.
    long status() const;
    // The failure of a transfer that ended with libcurl's code `code`.
    HttpError failure(int code) const;
    // While the receiver holds the transfer back, the silence watch does not count.
    void hold_stall_watch(bool held);

  private:
    friend class HttpClient;
    struct Parts;
    explicit PreparedTransfer(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace hub::http
