/*
 * Implements the locked operations on the service's mutable data: each changing method takes
 * mutex_, updates the maps or purchases, and then calls save_locked so the kept file follows
 * memory. A sign-in gets a random session id that its access and refresh tokens share. refresh
 * spends one refresh token and issues a fresh pair under the same session id, and revoke_locked
 * drops every refresh token of a session. Accounts and products are read from the constant seed
 * without the lock, while purchases start as a copy of the seed's and change as pending ones are
 * claimed.
 */
#include "state.hpp"

#include <algorithm>

#include "clock.hpp"
#include "crypto.hpp"

namespace devservice {

// Building through reset leaves the token and link maps empty; state_file_ is still unset here, so
// the save inside reset writes nothing until keep_in is called.
State::State(Seed seed) : seed_(std::move(seed)) { reset(); }

// Clearing the tokens makes every session signed in before the reset unknown afterwards, and any
// settings changed through configure are discarded.
void State::reset() {
    std::lock_guard lock(mutex_);
    settings_ = seed_.settings;
    purchases_ = seed_.purchases;
    access_tokens_.clear();
    refresh_tokens_.clear();
    links_.clear();
    save_locked();
}

Settings State::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

// There is no save here because settings are not part of the kept file, so a configured change is
// lost on restart.
std::expected<Json, std::string> State::configure(const Json& changes) {
    std::lock_guard lock(mutex_);
    if (auto applied = apply_settings(settings_, changes); !applied)
        return std::unexpected(applied.error());
    return settings_json(settings_);
}

// Both sides are compared in ASCII lower case, so an email with capitals finds the same account,
// and the first matching seed account wins; only the constant seed is read, so no lock is taken.
std::optional<SeedAccount> State::account_by_email(const std::string& email) const {
    std::string wanted = lower_ascii(email);
    for (const SeedAccount& account : seed_.accounts) {
        if (lower_ascii(account.email) == wanted) return account;
    }
    return std::nullopt;
}

// The match is exact; refresh and check_access call this while they hold mutex_, which is why it
// takes no lock itself.
std::optional<SeedAccount> State::account_by_id(const std::string& id) const {
    for (const SeedAccount& account : seed_.accounts) {
        if (account.id == id) return account;
    }
    return std::nullopt;
}

// The caller must hold mutex_. expires_in defaults to the TTL rounded up to whole seconds: a TTL
// of 1500 ms gives (1500 + 999) / 1000 = 2, while expires_at_s is truncated. A reported_expires_in
// setting overrides it, so the reply can disagree with the real expiry.
Grant State::issue_locked(const SeedAccount& account, const std::string& session_id) {
    Grant grant;
    grant.account = account;
    grant.access_token = "dsat_" + random_hex(24);
    grant.refresh_token = random_hex(12);
    std::int64_t expires_at_ms = now_ms() + settings_.access_token_ttl_ms;
    grant.expires_at_s = expires_at_ms / 1000;
    grant.expires_in =
        settings_.reported_expires_in.value_or((settings_.access_token_ttl_ms + 999) / 1000);
    access_tokens_[grant.access_token] = {account.id, session_id, expires_at_ms};
    refresh_tokens_[grant.refresh_token] = {account.id, session_id, false};
    return grant;
}

// Each sign-in starts a new session id, so ending one session leaves the account's other sessions
// alone.
Grant State::open_session(const SeedAccount& account) {
    std::lock_guard lock(mutex_);
    Grant grant = issue_locked(account, random_hex(16));
    save_locked();
    return grant;
}

std::expected<Grant, RefreshRefusal> State::refresh(const std::string& refresh_token) {
    std::lock_guard lock(mutex_);
    auto it = refresh_tokens_.find(refresh_token);
    if (it == refresh_tokens_.end()) return std::unexpected(RefreshRefusal::unknown);
    // The session id is copied before revoking because revoke_locked erases this very entry, and
    // after that it->second must not be read.
    if (it->second.spent) {
        std::string session_id = it->second.session_id;  // the entry itself goes too
        revoke_locked(session_id);
        save_locked();
        return std::unexpected(RefreshRefusal::spent);
    }
    // When the account is missing from the seed, the result is unknown and the token stays
    // unspent.
    auto account = account_by_id(it->second.account_id);
    if (!account) return std::unexpected(RefreshRefusal::unknown);
    // The token is marked spent before the new pair is issued, so presenting it again takes the
    // revoke branch above; the old entry stays in the map.
    it->second.spent = true;
    Grant grant = issue_locked(*account, it->second.session_id);
    save_locked();
    return grant;
}

// An unknown token gives invalid with no account. A token whose account is gone also gives
// invalid, but still carries its session id. Expiry is judged at call time, and an expiry equal to
// now already counts as expired.
Access State::check_access(const std::string& access_token) const {
    std::lock_guard lock(mutex_);
    Access access;
    auto it = access_tokens_.find(access_token);
    if (it == access_tokens_.end()) return access;
    access.account = account_by_id(it->second.account_id);
    access.session_id = it->second.session_id;
    if (!access.account) return access;
    access.state = now_ms() >= it->second.expires_at_ms ? AccessState::expired : AccessState::ok;
    return access;
}

// Only refresh tokens are erased; the session's access tokens keep working until they expire.
void State::revoke_locked(std::string session_id) {
    std::erase_if(refresh_tokens_,
                  [&](const auto& entry) { return entry.second.session_id == session_id; });
}

void State::end_session(std::string session_id) {
    std::lock_guard lock(mutex_);
    revoke_locked(session_id);
    save_locked();
}

// Each expiry is clamped to now, so every access token reads as expired, and ones already past
// keep their time; refresh tokens are untouched, so clients can still refresh.
void State::expire_access_tokens() {
    std::lock_guard lock(mutex_);
    std::int64_t now = now_ms();
    for (auto& [token, entry] : access_tokens_)
        entry.expires_at_ms = std::min(entry.expires_at_ms, now);
    save_locked();
}

// Purchases already claimed are skipped, so a second call gives 0 and writes nothing.
int State::claim_pending(const SeedAccount& account) {
    std::lock_guard lock(mutex_);
    std::string email = lower_ascii(account.email);
    int claimed = 0;
    for (SeedPurchase& purchase : purchases_) {
        if (purchase.pending && lower_ascii(purchase.email) == email) {
            purchase.pending = false;
            ++claimed;
        }
    }
    if (claimed > 0) save_locked();
    return claimed;
}

// A product bought more than once appears once, in the order of its first purchase.
std::vector<std::string> State::owned_slugs(const SeedAccount& account) const {
    std::lock_guard lock(mutex_);
    std::string email = lower_ascii(account.email);
    std::vector<std::string> slugs;
    for (const SeedPurchase& purchase : purchases_) {
        if (!purchase.pending && lower_ascii(purchase.email) == email &&
            std::find(slugs.begin(), slugs.end(), purchase.product_slug) == slugs.end()) {
            slugs.push_back(purchase.product_slug);
        }
    }
    return slugs;
}

// The pointer points into the constant seed, so it stays valid as long as this State exists.
const SeedProduct* State::product(const std::string& slug) const {
    for (const SeedProduct& product : seed_.products) {
        if (product.slug == slug) return &product;
    }
    return nullptr;
}

// The link's lifetime is fixed now from the current link_ttl_ms, and later setting changes do not
// move it.
std::string State::issue_link(const std::string& object, const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    std::string token = random_hex(20);
    links_[token] = {object, file, now_ms() + settings_.link_ttl_ms};
    save_locked();
    return token;
}

// Expired links are returned as well; callers compare expires_at_ms themselves.
std::optional<Link> State::link(const std::string& token) const {
    std::lock_guard lock(mutex_);
    auto it = links_.find(token);
    if (it == links_.end()) return std::nullopt;
    return it->second;
}

}  // namespace devservice
