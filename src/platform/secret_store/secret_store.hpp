#pragma once
// The user's secret store (the Secret Service over D-Bus): one text secret per (service, user)
// entry. Every call opens the store afresh and blocks; run it on the blocking pool.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_error.hpp"

namespace hub::platform::secret_store {

struct Entry {
    std::string_view service;
    std::string_view user;
};

// A failure of the store, with the store's description as its message.
struct StoreError : PlatformError {
    // The session bus has no Secret Service, nor one it could start: nothing can have been stored.
    bool no_service = false;
};

// The secret, or nothing when the store holds no such entry. The error's message is the store's
// description of what failed.
[[nodiscard]] std::expected<std::optional<std::string>, StoreError> read_secret(const Entry& entry);
// Creates the entry or replaces its secret.
[[nodiscard]] std::expected<void, StoreError> write_secret(const Entry& entry,
                                                           std::string_view secret);
// A missing entry counts as deleted.
[[nodiscard]] std::expected<void, StoreError> delete_secret(const Entry& entry);

}  // namespace hub::platform::secret_store
