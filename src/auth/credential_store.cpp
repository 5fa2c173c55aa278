/*
 * Keeps the refresh token in the system secret store. The keychain_* functions call the store
 * directly and block, while save_refresh_token and delete_refresh_token run them on the blocking
 * pool and await the result. Store errors become Keychain-kind HubErrors, except that a missing
 * store means signed out on read and nothing to do on delete.
 */
#include "auth/credential_store.hpp"

#include "auth/messages.hpp"
#include "base/log.hpp"
#include "platform/secret_store/secret_store.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::auth {

namespace {

// Read, write and delete all address this one entry.
constexpr platform::secret_store::Entry ENTRY{CREDENTIAL_SERVICE, CREDENTIAL_USER};

HubError keychain_error(const platform::PlatformError& error) {
    return hub_error(ErrorKind::Keychain, std::string(KEYCHAIN_PREFIX) + error.message);
}

}  // namespace

Result<std::optional<std::string>> keychain_read_refresh_token() {
    auto secret = platform::secret_store::read_secret(ENTRY);
    // Without a store nothing can have been saved: signed out, not a failed read.
    if (!secret && secret.error().no_service) {
        log_line(LOG_NO_KEYCHAIN, secret.error().message);
        return std::optional<std::string>{};
    }
    // Any other read failure is logged with its detail, but the user gets the fixed message rather
    // than the store's text.
    if (!secret) {
        log_line(LOG_KEYCHAIN_READ_REFUSED, secret.error().message);
        return std::unexpected(hub_error(ErrorKind::Keychain, KEYCHAIN_READ_REFUSED));
    }
    return std::move(*secret);
}

Status keychain_write_refresh_token(std::string token) {
    if (auto written = platform::secret_store::write_secret(ENTRY, token); !written)
        return std::unexpected(keychain_error(written.error()));
    return {};
}

Status keychain_delete_refresh_token() {
    // Without a store there is nothing to delete.
    auto deleted = platform::secret_store::delete_secret(ENTRY);
    if (!deleted && !deleted.error().no_service)
        return std::unexpected(keychain_error(deleted.error()));
    return {};
}

asio::awaitable<Status> save_refresh_token(runtime::BlockingPool& blocking, std::string token) {
    // token is captured by reference; it stays in this coroutine's frame until run_blocking has
    // returned, which the reference relies on.
    auto write = [&token] { return keychain_write_refresh_token(token); };
    auto written = co_await runtime::run_blocking(blocking, write);
    co_return written;
}

asio::awaitable<Status> delete_refresh_token(runtime::BlockingPool& blocking) {
    auto deleted =
        co_await runtime::run_blocking(blocking, [] { return keychain_delete_refresh_token(); });
    co_return deleted;
}

}  // namespace hub::auth
