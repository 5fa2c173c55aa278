// The stand-in's starting data, read from a JSON seed file: accounts,
// products with their release files, purchases, public objects and the
// service settings that tests may change later through the admin API.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reply.hpp"

namespace devservice {

inline constexpr const char* DEFAULT_ORIGIN = "https://zrvhub-devstandin-000000.invalid";
inline constexpr const char* DEFAULT_API_KEY = "sb_publishable_devstandinkey000000000000000000";

struct SeedAccount {
    std::string id;
    std::string email;
    std::string password;
    std::optional<std::string> full_name;
    bool confirmed = true;
    // Mimics a project with e-mail confirmation switched off: the account signs
    // in and its user carries no email_confirmed_at.
    bool allow_unconfirmed_sign_in = false;
    std::string created_at;
};

// One downloadable file of a release.
struct Artifact {
    std::filesystem::path file;  // absolute
    std::string file_name;       // the name the ticket announces
    std::string version;
    std::string content_slug;  // factory library only
    Json ticket_overrides = Json::object();
};

struct SeedProduct {
    std::string slug;
    std::string name;
    std::string kind;
    std::optional<std::string> latest_version;
    std::optional<std::string> released_at;
    std::optional<std::string> release_notes_md;
    // Platform -> bytes; when the seed gives none, the artifacts' file sizes.
    std::optional<Json> download_sizes;
    std::map<std::string, Artifact> artifacts;  // by platform
    std::optional<Artifact> factory_library;
};

struct SeedPurchase {
    std::string email;
    std::string product_slug;
    bool pending = false;
};

struct Settings {
    std::int64_t access_token_ttl_ms = 3600 * 1000;
    // expires_in as written in token replies; unset means the real lifetime.
    std::optional<std::int64_t> reported_expires_in;
    std::int64_t link_ttl_ms = 3600 * 1000;
};

struct Seed {
    std::string api_key = DEFAULT_API_KEY;
    std::string origin = DEFAULT_ORIGIN;
    std::filesystem::path files_dir;
    std::vector<SeedAccount> accounts;
    std::vector<SeedProduct> products;
    std::vector<SeedPurchase> purchases;
    std::optional<Json> update_feed;
    std::map<std::string, std::filesystem::path> public_objects;  // "bucket/path" -> file
    std::vector<std::filesystem::path> feed_files;                // signatures the feed was given
    Settings settings;
};

// files_override replaces the seed's own "files_dir" (relative paths in the
// seed are taken from the seed file's folder).
std::expected<Seed, std::string> load_seed(
    const std::filesystem::path& seed_file,
    const std::optional<std::filesystem::path>& files_override);

// Applies the keys of a settings object onto `settings`; unknown keys fail.
std::expected<void, std::string> apply_settings(Settings& settings, const Json& changes);
Json settings_json(const Settings& settings);

std::string lower_ascii(std::string text);

}  // namespace devservice
