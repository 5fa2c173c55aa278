// The service's mutable data: purchases, sign-in sessions with their access
// and refresh tokens, and issued download links. Thread-safe; every method
// takes the one lock. Kept in a file (keep_in), it outlives a restart of the
// service, so a client's stored refresh token still works afterwards.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "seed.hpp"

namespace devservice {

struct Grant {
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_at_s = 0;
    std::optional<std::int64_t> expires_in;  // as written in the reply
    SeedAccount account;
};

enum class RefreshRefusal { unknown, spent };

enum class AccessState { ok, invalid, expired };
struct Access {
    AccessState state = AccessState::invalid;
    std::optional<SeedAccount> account;
    std::string session_id;
};

struct Link {
    std::string object;  // "bucket/path" the link was issued for
    std::filesystem::path file;
    std::int64_t expires_at_ms = 0;
};

class State {
  public:
    explicit State(Seed seed);

    // From now on the sessions, refresh tokens, claimed purchases and download
    // links live in `file` too: taken from it when it exists, and written
    // there (whole, by rename) after every change. Settings stay the seed's.
    std::expected<void, std::string> keep_in(std::filesystem::path file);

    const Seed& seed() const { return seed_; }
    Settings settings() const;
    std::expected<Json, std::string> configure(const Json& changes);
    // Back to the seed: purchases, sessions, links and settings.
    void reset();

    std::optional<SeedAccount> account_by_email(const std::string& email) const;
    Grant open_session(const SeedAccount& account);
    // A refresh token works once; presenting a spent one revokes its whole
    // session, as the hosted auth service does on reuse.
    std::expected<Grant, RefreshRefusal> refresh(const std::string& refresh_token);
    Access check_access(const std::string& access_token) const;
    void end_session(std::string session_id);
    void expire_access_tokens();

    // Moves the account's pending purchases into its products; gives how many.
    int claim_pending(const SeedAccount& account);
    std::vector<std::string> owned_slugs(const SeedAccount& account) const;
    const SeedProduct* product(const std::string& slug) const;

    std::string issue_link(const std::string& object, const std::filesystem::path& file);
    std::optional<Link> link(const std::string& token) const;

  private:
    struct AccessToken {
        std::string account_id;
        std::string session_id;
        std::int64_t expires_at_ms = 0;
    };
    struct RefreshToken {
        std::string account_id;
        std::string session_id;
        bool spent = false;
    };

    Grant issue_locked(const SeedAccount& account, const std::string& session_id);
    std::optional<SeedAccount> account_by_id(const std::string& id) const;
    void revoke_locked(std::string session_id);
    Json stored_locked() const;
    std::expected<void, std::string> restore_locked(const Json& stored);
    // Writes the kept file, when there is one; a failure is reported and the
    // service goes on from memory.
    void save_locked() const;

    const Seed seed_;
    mutable std::mutex mutex_;
    Settings settings_;
    std::vector<SeedPurchase> purchases_;
    std::map<std::string, AccessToken> access_tokens_;
    std::map<std::string, RefreshToken> refresh_tokens_;
    std::map<std::string, Link> links_;
    std::optional<std::filesystem::path> state_file_;
};

}  // namespace devservice
