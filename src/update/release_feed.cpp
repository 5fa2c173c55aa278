/*
 * Parses the release feed JSON into a ReleaseFeed. It requires a semantic `version` and a
 * `platforms` object, and it keeps only the one platform entry asked for. The helpers build their
 * messages from `where`, which is empty for top-level members and "entry for <target> " inside the
 * entry.
 */
#include "update/release_feed.hpp"

#include "base/try.hpp"
#include "records/json_value.hpp"

namespace hub::update {

namespace {

using records::JsonValue;

// A member that must be text when present; null counts as absent.
UpdaterResult<std::optional<std::string>> optional_text(const JsonValue& object,
                                                        std::string_view key,
                                                        std::string_view where) {
    const JsonValue* value = object.find(key);
    if (!value || value->is_null()) return std::optional<std::string>{};
    // A value that is present and not null but is not a string, such as a number, is an error
    // rather than absent.
    if (!value->as_string())
        return updater_error("the release feed's " + std::string(where) + "`" + std::string(key) +
                             "` is not text");
    return std::optional<std::string>{*value->as_string()};
}

UpdaterResult<std::string> required_text(const JsonValue& object, std::string_view key,
                                         std::string_view where) {
    auto text = HUB_TRY(optional_text(object, key, where));
    if (!text)
        return updater_error("the release feed has no " + std::string(where) + "`" +
                             std::string(key) + "`");
    return std::move(*text);
}

}  // namespace

UpdaterResult<ReleaseFeed> read_release_feed(std::string_view text, std::string_view target) {
    auto root = records::parse_value(text);
    if (!root) return updater_error("the release feed is not JSON: " + root.error().text());
    if (!root->as_object()) return updater_error("the release feed is not a JSON object");

    ReleaseFeed feed;
    // The raw version text is kept beside the parsed form; the updater passes it on as the
    // available version.
    feed.version_text = HUB_TRY(required_text(*root, "version", ""));
    auto parsed = parse_semver(feed.version_text);
    if (!parsed)
        return updater_error("the release feed's version `" + feed.version_text +
                             "` is not a semantic version");
    feed.version = std::move(*parsed);
    feed.notes = HUB_TRY(optional_text(*root, "notes", ""));
    feed.pub_date = HUB_TRY(optional_text(*root, "pub_date", ""));

    const JsonValue* platforms = root->find("platforms");
    if (!platforms || !platforms->as_object())
        return updater_error("the release feed has no `platforms` object");
    const JsonValue* entry = platforms->find(target);
    // A feed without an entry for `target` is still a valid feed, and `release` stays empty.
    if (!entry) return feed;
    if (!entry->as_object())
        return updater_error("the release feed's entry for " + std::string(target) +
                             " is not an object");
    // This gives messages such as "the release feed has no entry for linux-x86_64 `url`".
    const std::string where = "entry for " + std::string(target) + " ";
    auto url = HUB_TRY(required_text(*entry, "url", where));
    auto signature = HUB_TRY(required_text(*entry, "signature", where));
    feed.release = PlatformRelease{std::move(url), std::move(signature)};
    return feed;
}

}  // namespace hub::update
