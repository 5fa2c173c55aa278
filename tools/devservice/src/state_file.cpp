// The state's file: what a restarted service needs to go on where it stopped.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "atomic_file.hpp"
#include "state.hpp"

namespace devservice {
namespace {

// A stored claim matches a seed purchase when the emails agree ignoring ASCII case and the slugs
// agree exactly.
bool same_purchase(const SeedPurchase& a, const Json& b) {
    return lower_ascii(a.email) == lower_ascii(b.value("email", "")) &&
           a.product_slug == b.value("product_slug", "");
}

}  // namespace

// An existing file replaces the tokens, links and claimed purchases in memory. A read or parse
// failure leaves memory as it was and state_file_ unset, so nothing is written. Parsing without
// exceptions yields a discarded value, which restore_locked rejects as not an object. On success,
// or when there is no file, the file is written at once.
std::expected<void, std::string> State::keep_in(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    if (std::filesystem::exists(file)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Json stored = Json::parse(text.str(), nullptr, false);
        auto restored = restore_locked(stored);
        if (!restored)
            return std::unexpected("cannot read the state in " + file.string() + ": " +
                                   restored.error() + " (delete it to start from the seed)");
    }
    state_file_ = std::move(file);
    save_locked();
    return {};
}

Json State::stored_locked() const {
    Json access = Json::object();
    for (const auto& [token, entry] : access_tokens_)
        access[token] = {{"account_id", entry.account_id},
                         {"session_id", entry.session_id},
                         {"expires_at_ms", entry.expires_at_ms}};
    Json refresh = Json::object();
    for (const auto& [token, entry] : refresh_tokens_)
        refresh[token] = {{"account_id", entry.account_id},
                          {"session_id", entry.session_id},
                          {"spent", entry.spent}};
    Json links = Json::object();
    for (const auto& [token, link] : links_)
        links[token] = {{"object", link.object},
                        {"file", link.file.string()},
                        {"expires_at_ms", link.expires_at_ms}};
    // Purchases the seed has pending and an account has claimed since.
    Json claimed = Json::array();
    // Entries are compared by index, which holds because purchases_ is always rebuilt from
    // seed_.purchases in the same order. Only pending-to-claimed changes are recorded, since
    // everything else comes back from the seed.
    for (std::size_t i = 0; i < purchases_.size() && i < seed_.purchases.size(); ++i)
        if (seed_.purchases[i].pending && !purchases_[i].pending)
            claimed.push_back(
                {{"email", purchases_[i].email}, {"product_slug", purchases_[i].product_slug}});
    return {{"access_tokens", access},
            {"refresh_tokens", refresh},
            {"links", links},
            {"claimed_purchases", claimed}};
}

// Every map is built in locals and assigned only after all entries parse, so a missing key or a
// wrong type, which make at and get throw, leaves the current state untouched.
std::expected<void, std::string> State::restore_locked(const Json& stored) {
    if (!stored.is_object()) return std::unexpected("not a JSON object");
    try {
        std::map<std::string, AccessToken> access;
        for (const auto& [token, entry] : stored.at("access_tokens").items())
            access[token] = {entry.at("account_id").get<std::string>(),
                             entry.at("session_id").get<std::string>(),
                             entry.at("expires_at_ms").get<std::int64_t>()};
        std::map<std::string, RefreshToken> refresh;
        for (const auto& [token, entry] : stored.at("refresh_tokens").items())
            refresh[token] = {entry.at("account_id").get<std::string>(),
                              entry.at("session_id").get<std::string>(),
                              entry.at("spent").get<bool>()};
        std::map<std::string, Link> links;
        for (const auto& [token, entry] : stored.at("links").items())
            links[token] = {entry.at("object").get<std::string>(),
                            entry.at("file").get<std::string>(),
                            entry.at("expires_at_ms").get<std::int64_t>()};
        // Every seed purchase that matches a claim is marked, so one claim also covers a duplicate
        // purchase; claims that match nothing are ignored.
        std::vector<SeedPurchase> purchases = seed_.purchases;
        for (const Json& claim : stored.at("claimed_purchases"))
            for (SeedPurchase& purchase : purchases)
                if (same_purchase(purchase, claim)) purchase.pending = false;
        access_tokens_ = std::move(access);
        refresh_tokens_ = std::move(refresh);
        links_ = std::move(links);
        purchases_ = std::move(purchases);
    } catch (const Json::exception& error) {
        return std::unexpected(error.what());
    }
    return {};
}

// The caller holds mutex_. Without a kept file this does nothing. A write failure only prints a
// warning, so the file can lag behind memory until the next successful save.
void State::save_locked() const {
    if (!state_file_) return;
    if (!write_file_atomically(*state_file_, stored_locked().dump(2) + "\n"))
        std::fprintf(stderr, "[devservice] warning: cannot write the state to %s\n",
                     state_file_->string().c_str());
}

}  // namespace devservice
