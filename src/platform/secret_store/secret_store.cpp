/*
 * Reads, writes and deletes one text secret per (service, user) pair through libsecret, using a
 * fixed schema whose two string attributes are the service and the user. Every error is turned
 * into a StoreError by describe, which marks D-Bus failures as unavailability. When a lookup or
 * delete finds nothing, the default collection is checked, because a locked keyring hides its
 * entries instead of failing.
 */
#include "platform/secret_store/secret_store.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "base/try.hpp"
#include "platform/secret_store/utf16_limit.hpp"

namespace hub::platform::secret_store {

namespace {

constexpr std::string_view UNAVAILABLE = "Couldn't access platform secure storage: ";
constexpr std::string_view FAILURE = "Platform secure storage failure: ";
constexpr std::string_view NOT_UTF8 = "Data is not UTF-8 encoded";
constexpr std::string_view LOCKED = "the default keyring is locked";

// The schema is built once as a function-local static and stays for the life of the process; the
// attribute list ends with a null name.
const SecretSchema* credential_schema() {
    static const SecretSchema schema = {
        "app.zorvaworks.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// A StoreError with no_service left false.
StoreError store_error(std::string message) {
    StoreError error;
    error.message = std::move(message);
    return error;
}

// Failures outside libsecret's own domain come from D-Bus: no bus, or no Secret Service on it.
StoreError describe(const GError* error) {
    // Errors of libsecret's own domain get the FAILURE prefix; anything else, D-Bus included, gets
    // UNAVAILABLE.
    const std::string_view prefix = error->domain == SECRET_ERROR ? FAILURE : UNAVAILABLE;
    StoreError described = store_error(std::string(prefix) + error->message);
    // Only an unknown D-Bus service sets no_service, meaning nothing can have been stored.
    described.no_service = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN);
    return described;
}

// A locked keyring hides its entries instead of reporting an error; tell that apart from an
// entry that does not exist.
std::expected<bool, StoreError> default_collection_locked() {
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw);
    ErrorPtr error(raw);
    // An error from getting the service returns before any object needs releasing.
    if (error) return std::unexpected(describe(error.get()));
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw);
    g_object_unref(service);
    // raw was left null by the earlier success, so it now holds only this second call's error.
    error.reset(raw);
    if (error) return std::unexpected(describe(error.get()));
    // With no collection under the default alias, nothing is hidden, so it counts as unlocked.
    if (!collection) return false;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked;
}

// "Nothing found" counts only when the store could have shown the entry.
std::expected<void, StoreError> require_unlocked() {
    // A locked collection turns "nothing found" into an error; a failed check is passed on as is.
    if (HUB_TRY(default_collection_locked()))
        return std::unexpected(store_error(std::string(FAILURE) + std::string(LOCKED)));
    return {};
}

}  // namespace

std::expected<std::optional<std::string>, StoreError> read_secret(const Entry& entry) {
    const std::string service(entry.service), user(entry.user);
    GError* raw = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(credential_schema(), nullptr, &raw, "service",
                                           service.c_str(), "user", user.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return std::unexpected(describe(error.get()));
    // No value means either no entry or a locked keyring hiding it; only the unlocked case returns
    // an empty optional.
    if (!value) {
        HUB_TRY(require_unlocked());
        return std::optional<std::string>{};
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copied with its length before the value is released, so embedded NUL bytes are kept.
    std::string secret(bytes, length);
    secret_value_unref(value);
    // Bytes that are not valid UTF-8 are refused rather than returned.
    if (!g_utf8_validate(secret.data(), static_cast<gssize>(secret.size()), nullptr))
        return std::unexpected(store_error(std::string(NOT_UTF8)));
    return std::optional<std::string>{std::move(secret)};
}

std::expected<void, StoreError> write_secret(const Entry& entry, std::string_view secret) {
    // Checked before touching the store: with the 2560-byte limit, a secret whose UTF-16 form
    // takes 1281 code units is refused.
    if (utf16_byte_length(secret) > SECRET_LIMIT_BYTES)
        return std::unexpected(
            store_error("Attribute 'password encoded as UTF-16' is longer than platform limit of " +
                        std::to_string(SECRET_LIMIT_BYTES) + " chars"));
    const std::string service(entry.service), user(entry.user);
    // The entry's label is "{user}.{service}".
    const std::string label = user + "." + service;
    // Stored with its length, so a token that holds a NUL comes back whole.
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* raw = nullptr;
    secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                      value, nullptr, &raw, "service", service.c_str(), "user",
                                      user.c_str(), nullptr);
    secret_value_unref(value);
    ErrorPtr error(raw);
    if (error) return std::unexpected(describe(error.get()));
    return {};
}

std::expected<void, StoreError> delete_secret(const Entry& entry) {
    const std::string service(entry.service), user(entry.user);
    GError* raw = nullptr;
    const gboolean removed =
        secret_password_clear_sync(credential_schema(), nullptr, &raw, "service", service.c_str(),
                                   "user", user.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return std::unexpected(describe(error.get()));
    // Nothing removed may mean a locked keyring; only when unlocked does a missing entry count as
    // deleted.
    if (!removed) return require_unlocked();
    return {};
}

}  // namespace hub::platform::secret_store
