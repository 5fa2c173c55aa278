/*
 * Picks the page source when the layer is built, and rewrites a content-security policy so that it
 * allows extra script sources. with_script_sources splits the policy on ';', trims spaces and tabs
 * from each directive, drops empty ones, extends script-src and joins the rest with "; ".
 */
#include "platform/webview/content_policy.hpp"

#include <vector>

namespace hub::platform {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The name is everything before the first space, so "script-src 'self'" is named script-src.
std::string_view directive_name(std::string_view directive) {
    auto space = directive.find(' ');
    return space == std::string_view::npos ? directive : directive.substr(0, space);
}

}  // namespace

PageSource build_page_source() {
#if HUB_UI_DEV_SERVER
    return PageSource::DevServer;
#else
    return PageSource::Embedded;
#endif
}

std::string with_script_sources(std::string_view policy,
                                std::span<const std::string_view> sources) {
    std::vector<std::string> directives;
    while (!policy.empty()) {
        auto semi = policy.find(';');
        auto part = trim(policy.substr(0, semi));
        if (!part.empty()) directives.emplace_back(part);
        // The last directive has no ';' after it, so npos ends the loop; a trailing ';' leaves an
        // empty tail that ends it too.
        policy = semi == std::string_view::npos ? std::string_view{} : policy.substr(semi + 1);
    }
    bool found = false;
    for (auto& d : directives) {
        if (directive_name(d) != "script-src") continue;
        found = true;
        // With sources {"'sha256-x'"}, "script-src 'self'" becomes "script-src 'self' 'sha256-x'";
        // every script-src directive present is extended.
        for (auto s : sources) (d += ' ') += s;
    }
    // A new script-src is appended at the end only when there are sources; with none, the policy
    // comes back only trimmed and rejoined.
    if (!found && !sources.empty()) {
        std::string d = "script-src";
        for (auto s : sources) (d += ' ') += s;
        directives.push_back(std::move(d));
    }
    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d;
    }
    return out;
}

}  // namespace hub::platform
