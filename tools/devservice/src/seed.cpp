/*
 * Turns a JSON seed file into a Seed, checking it in one pass and failing with a message at the
 * first problem. It reads, in order, the accounts, the products with their artifacts, the
 * purchases, the update feed, the public objects and the settings. Relative file names are joined
 * onto files_dir, which is made absolute first. Settings can be changed later through
 * apply_settings, which commits only when every key is valid, and are read back in seconds by
 * settings_json.
 */
#include "seed.hpp"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "crypto.hpp"

namespace devservice {
namespace fs = std::filesystem;
namespace {

using Error = std::unexpected<std::string>;

// A slug must be 2 to 48 characters of lowercase letters, digits and underscores: "pro_2" passes,
// while "Pro" and "a" fail.
bool valid_slug(const std::string& slug) {
    if (slug.size() < 2 || slug.size() > 48) return false;
    for (char c : slug) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// A stable id per e-mail, so test runs see the same user ids.
std::string uuid_from(const std::string& email) {
    // The address is lowercased first, so case variants of one address get the same id. Setting
    // character 12 makes the third group start with 4, the UUID version digit. The id is built
    // from the first 32 hex digits of the hash.
    std::string h = sha256_hex("devservice-user:" + lower_ascii(email));
    h[12] = '4';
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
           "-" + h.substr(20, 12);
}

// A missing key and an explicit null both give no value; a value that is not a string throws, and
// load_seed catches it.
std::optional<std::string> optional_text(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

// Any number from 0 to 1e9 seconds is accepted and rounded to whole milliseconds: 1.5 gives 1500,
// and 0.0004 gives 0.
std::expected<std::int64_t, std::string> seconds_to_ms(const Json& value, const std::string& key) {
    if (!value.is_number()) return Error(key + " must be a number of seconds");
    double seconds = value.get<double>();
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e9)
        return Error(key + " is out of range");
    return static_cast<std::int64_t>(std::llround(seconds * 1000));
}

// The file is joined onto files_dir. The announced name defaults to the file's own name, and the
// version to the one passed in.
Artifact read_artifact(const Json& object, const fs::path& files_dir,
                       const std::string& default_version) {
    Artifact artifact;
    artifact.file = files_dir / object.at("file").get<std::string>();
    artifact.file_name = object.value("file_name", artifact.file.filename().string());
    artifact.version = object.value("version", default_version);
    artifact.content_slug = object.value("content_slug", std::string());
    if (auto it = object.find("ticket_overrides"); it != object.end())
        artifact.ticket_overrides = *it;
    return artifact;
}

// Feed entries may name their installer as a public object of the stand-in ("object") and
// their signature by a file made at build time ("signature_file", the feed's Base64 form); both
// become the fields the updater reads. A missing signature file leaves the signature empty.
Json resolve_update_feed(Json feed, Seed& seed) {
    auto platforms = feed.find("platforms");
    // A feed without a platforms object is returned as given.
    if (platforms == feed.end() || !platforms->is_object()) return feed;
    for (auto it = platforms->begin(); it != platforms->end(); ++it) {
        Json& entry = it.value();
        if (!entry.is_object()) continue;
        if (auto object = entry.find("object"); object != entry.end()) {
            // The URL is built from seed.origin, so the origin must be read before the feed is
            // resolved.
            entry["url"] = seed.origin + "/storage/v1/object/public/" + object->get<std::string>();
            entry.erase("object");
        }
        if (auto file = entry.find("signature_file"); file != entry.end()) {
            const fs::path path = seed.files_dir / file->get<std::string>();
            entry.erase("signature_file");
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string signature = text.str();
            // Trailing line breaks are cut, so the signature is the file's bare text.
            while (!signature.empty() && (signature.back() == '\n' || signature.back() == '\r'))
                signature.pop_back();
            entry["signature"] = signature;
            // Each signature file that is read is recorded in feed_files.
            seed.feed_files.push_back(path);
        }
    }
    return feed;
}

std::expected<Seed, std::string> read_seed(const Json& root, const fs::path& base,
                                           const std::optional<fs::path>& files_override) {
    Seed seed;
    // Keys absent from the seed keep the defaults set in Seed.
    seed.api_key = root.value("api_key", seed.api_key);
    seed.origin = root.value("origin", seed.origin);
    // files_dir must be set before products, the feed and public objects, because all of them join
    // their file names onto it.
    seed.files_dir =
        files_override ? *files_override : base / root.value("files_dir", std::string("files"));

    std::set<std::string> emails;
    for (const Json& a : root.value("accounts", Json::array())) {
        SeedAccount account;
        account.email = a.at("email").get<std::string>();
        // Duplicates are found without regard to case, so two addresses differing only in capitals
        // clash.
        if (!emails.insert(lower_ascii(account.email)).second)
            return Error("account listed twice: " + account.email);
        account.password = a.at("password").get<std::string>();
        account.id = a.value("id", uuid_from(account.email));
        account.full_name = optional_text(a, "full_name");
        account.confirmed = a.value("confirmed", true);
        account.allow_unconfirmed_sign_in = a.value("allow_unconfirmed_sign_in", false);
        account.created_at = a.value("created_at", std::string("2025-01-06T09:30:00Z"));
        seed.accounts.push_back(std::move(account));
    }

    // This set lets the purchase loop reject unknown products, so products must be read before
    // purchases.
    std::set<std::string> slugs;
    for (const Json& p : root.value("products", Json::array())) {
        SeedProduct product;
        product.slug = p.at("slug").get<std::string>();
        if (!valid_slug(product.slug)) return Error("invalid product slug: " + product.slug);
        if (!slugs.insert(product.slug).second)
            return Error("product listed twice: " + product.slug);
        product.name = p.at("name").get<std::string>();
        product.kind = p.at("kind").get<std::string>();
        product.latest_version = optional_text(p, "latest_version");
        product.released_at = optional_text(p, "released_at");
        product.release_notes_md = optional_text(p, "release_notes_md");
        if (auto it = p.find("download_sizes"); it != p.end()) {
            if (!it->is_object())
                return Error("download_sizes of " + product.slug + " must be an object");
            product.download_sizes = *it;
        }
        // Artifacts without their own version take the latest version, or an empty string when the
        // product has none.
        std::string version = product.latest_version.value_or("");
        const Json artifacts = p.value("artifacts", Json::object());
        for (const auto& [platform, a] : artifacts.items()) {
            product.artifacts.emplace(platform, read_artifact(a, seed.files_dir, version));
        }
        // A null factory_library counts as none.
        if (auto it = p.find("factory_library"); it != p.end() && !it->is_null()) {
            product.factory_library = read_artifact(*it, seed.files_dir, version);
            if (product.factory_library->content_slug.empty()) {
                return Error("factory_library of " + product.slug + " needs a content_slug");
            }
        }
        seed.products.push_back(std::move(product));
    }

    for (const Json& p : root.value("purchases", Json::array())) {
        SeedPurchase purchase;
        purchase.email = p.at("email").get<std::string>();
        purchase.product_slug = p.at("product_slug").get<std::string>();
        if (!slugs.contains(purchase.product_slug))
            return Error("purchase of an unknown product: " + purchase.product_slug);
        // The status defaults to owned, and only owned and pending are accepted.
        std::string status = p.value("status", std::string("owned"));
        if (status != "owned" && status != "pending")
            return Error("purchase status must be owned or pending");
        purchase.pending = status == "pending";
        seed.purchases.push_back(std::move(purchase));
    }

    if (auto it = root.find("update_feed"); it != root.end() && !it->is_null())
        seed.update_feed = resolve_update_feed(*it, seed);
    // Each key of the form "bucket/path" maps to a file under files_dir; the file is not opened
    // here.
    const Json public_objects = root.value("public_objects", Json::object());
    for (const auto& [key, file] : public_objects.items()) {
        seed.public_objects.emplace(key, seed.files_dir / file.get<std::string>());
    }
    // Seeded settings pass through the same checks as any later apply_settings call.
    if (auto it = root.find("settings"); it != root.end()) {
        if (auto applied = apply_settings(seed.settings, *it); !applied)
            return Error(applied.error());
    }
    return seed;
}

}  // namespace

// Only the letters A to Z change; every other byte, including non-ASCII bytes, is kept.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::expected<void, std::string> apply_settings(Settings& settings, const Json& changes) {
    if (!changes.is_object()) return Error("settings must be a JSON object");
    // Changes are made on a copy and stored only after every key succeeds, so a failing key leaves
    // the settings untouched.
    Settings next = settings;
    for (const auto& [key, value] : changes.items()) {
        if (key == "access_token_ttl") {
            auto ms = seconds_to_ms(value, key);
            if (!ms) return Error(ms.error());
            next.access_token_ttl_ms = *ms;
        } else if (key == "reported_expires_in") {
            // Null clears the value. Otherwise only integer numbers are accepted, so 3600.5 fails.
            if (value.is_null()) {
                next.reported_expires_in.reset();
            } else if (value.is_number_integer()) {
                next.reported_expires_in = value.get<std::int64_t>();
            } else {
                return Error("reported_expires_in must be an integer or null");
            }
        } else if (key == "link_ttl") {
            auto ms = seconds_to_ms(value, key);
            if (!ms) return Error(ms.error());
            next.link_ttl_ms = *ms;
        } else {
            return Error("unknown setting: " + key);
        }
    }
    settings = next;
    return {};
}

Json settings_json(const Settings& settings) {
    Json out = Json::object();
    // Milliseconds go back out as seconds: 3600000 gives 3600.0, and 1500 gives 1.5.
    out["access_token_ttl"] = static_cast<double>(settings.access_token_ttl_ms) / 1000.0;
    out["reported_expires_in"] =
        settings.reported_expires_in ? Json(*settings.reported_expires_in) : Json(nullptr);
    out["link_ttl"] = static_cast<double>(settings.link_ttl_ms) / 1000.0;
    return out;
}

std::expected<Seed, std::string> load_seed(const fs::path& seed_file,
                                           const std::optional<fs::path>& files_override) {
    std::ifstream in(seed_file, std::ios::binary);
    if (!in) return Error("cannot open the seed file " + seed_file.string());
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions yields a discarded value on bad JSON, which the next check
    // catches.
    Json root = Json::parse(text.str(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return Error("the seed file is not a JSON object: " + seed_file.string());
    fs::path base = seed_file.parent_path();
    // A bare file name has an empty parent, which is taken as the current folder.
    if (base.empty()) base = ".";
    // The at() and get() calls in read_seed throw on missing or mistyped keys, and each such throw
    // becomes one error message here.
    try {
        return read_seed(
            root, fs::absolute(base),
            files_override ? std::optional(fs::absolute(*files_override)) : std::nullopt);
    } catch (const nlohmann::json::exception& e) {
        return Error(std::string("the seed file has a missing or mistyped key: ") + e.what());
    }
}

}  // namespace devservice
