// The page server without a window: which file answers a path, with which media type, and the
// policy header of HTML pages.

#include "platform/webview/page_server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_embedder.hpp"
#include "platform/assets/media_type.hpp"
#include "platform/webview/content_policy.hpp"

namespace hub::platform {
namespace {

// A table built the way the generator builds one, kept alive by the fixture.
class PageServer : public ::testing::Test {
  protected:
    // Two separate loops: stored_ is filled completely before anything refers into it, because a
    // later push_back could reallocate stored_ and move the strings that files_ and table_ point
    // at.
    void SetUp() override {
        // The pairs "/p" with "/p.html" and "/q.html" with "/q/index.html" exist only to pin the
        // order of the fallbacks when more than one candidate file is present.
        const std::vector<std::pair<std::string, std::string>> sources = {
            {"/about.html", "<p>about</p>"},
            {"/assets/app.css", "body{}"},
            {"/assets/app.js", "console.log(1)"},
            {"/docs/index.html", "<p>docs</p>"},
            {"/index.html", "<!doctype html><title>home</title>"},
            {"/p", "plain p"},
            {"/p.html", "<p>p.html</p>"},
            {"/q.html", "<p>q.html</p>"},
            {"/q/index.html", "<p>q index</p>"},
        };
        for (const auto& [path, body] : sources)
            stored_.push_back({path, embed::brotli_compress(body), body});
        for (const auto& s : stored_)
            files_.push_back({s.path, media_type_for(s.path), s.stored, s.body.size()});
        // The table joins the files with the script sources added to every HTML page and the
        // per-page extra sources.
        table_ = {files_, every_page_, by_page_};
    }

    std::string served_path(std::string_view request) {
        const auto* file = resolve_request_path(table_, request);
        return file ? std::string(file->path) : "<none>";
    }

    // Owns the path, the compressed bytes and the original body; the body is both the expected
    // served text and the source of the size field.
    struct Stored {
        std::string path, stored, body;
    };
    std::vector<Stored> stored_;
    std::vector<EmbeddedFile> files_;
    std::vector<std::string_view> every_page_ = {"'sha256-BUNDLE='"};
    std::vector<std::string_view> about_hashes_ = {"'sha256-ABOUT='"};
    // "/index.html" adds nothing beyond every_page_, while "/about.html" adds its own hash, which
    // the policy test expects after the shared one.
    std::vector<PageScriptHashes> by_page_ = {{"/index.html", {}}, {"/about.html", about_hashes_}};
    AssetTable table_;
};

// The order tried is the exact path, then the path plus ".html", then the folder's "index.html",
// then the root "/index.html" for anything unmatched; both an empty request and "/" land on the
// root page.
TEST_F(PageServer, FallsBackFromPathToHtmlToFolderIndexToIndex) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/assets/app.js", "/assets/app.js"},
        {"/about", "/about.html"},
        {"/about.html", "/about.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/p", "/p"},       // the path itself before ".html"
        {"/q", "/q.html"},  // ".html" before the folder's index
        {"/assets/missing.js", "/index.html"},
        {"/no/such/page", "/index.html"},
        {"/ASSETS/app.js", "/index.html"},  // exact path only
    };
    for (const auto& [request, expected] : cases)
        EXPECT_EQ(served_path(request), expected) << "request " << request;
}

TEST_F(PageServer, ServesBytesAsBuiltWithPolicyOnHtmlOnly) {
    auto index = serve_request(table_, "/", PRODUCTION_POLICY);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->body, "<!doctype html><title>home</title>");
    EXPECT_EQ(index->media_type, "text/html");
    // With an empty per-page list, script-src carries only the shared source; the rest of the text
    // is the production policy unchanged.
    EXPECT_EQ(index->content_security_policy,
              "default-src 'self'; script-src 'self' 'sha256-BUNDLE='; style-src 'self'; img-src "
              "'self' data:; "
              "font-src 'self'; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
              "base-uri 'none'; "
              "form-action 'none'; frame-ancestors 'none'");

    // "/about" resolves to "/about.html", whose script-src lists the shared source first and then
    // the page's own.
    auto about = serve_request(table_, "/about", PRODUCTION_POLICY);
    ASSERT_TRUE(about);
    ASSERT_TRUE(about->content_security_policy);
    EXPECT_NE(
        about->content_security_policy->find("script-src 'self' 'sha256-BUNDLE=' 'sha256-ABOUT=';"),
        std::string::npos);

    // Non-HTML files get no policy at all: the optional stays empty rather than holding an empty
    // string.
    for (const auto* path : {"/assets/app.js", "/assets/app.css"}) {
        auto file = serve_request(table_, path, PRODUCTION_POLICY);
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->content_security_policy) << path;
    }
    auto script = serve_request(table_, "/assets/app.js", PRODUCTION_POLICY);
    EXPECT_EQ(script->body, "console.log(1)");
    EXPECT_EQ(script->media_type, "text/javascript");
}

// files_[2] is "/assets/app.js" from the order of sources; with no "/index.html" there is nothing
// to fall back to, so an unknown path gives no answer while an exact path still does.
TEST_F(PageServer, TableWithoutIndexAnswersNothing) {
    std::vector<EmbeddedFile> only_script = {files_[2]};
    AssetTable table{only_script, {}, {}};
    EXPECT_FALSE(serve_request(table, "/missing", PRODUCTION_POLICY));
    EXPECT_TRUE(serve_request(table, "/assets/app.js", PRODUCTION_POLICY));
}

// stored_[4] is "/index.html"; half of its compressed bytes must make serve_request fail rather
// than return a partial page.
TEST_F(PageServer, TruncatedStoredBytesAreAnErrorNotAPage) {
    auto cut = std::string_view(stored_[4].stored).substr(0, stored_[4].stored.size() / 2);
    std::vector<EmbeddedFile> files = {{"/index.html", "text/html", cut, stored_[4].body.size()}};
    AssetTable table{files, {}, {}};
    EXPECT_FALSE(serve_request(table, "/", PRODUCTION_POLICY));
}

// The extension is matched case-insensitively ("/COVER.PNG"), and a dot in a folder name does not
// count as an extension.
TEST(MediaType, ByExtension) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"/index.html", "text/html"},
        {"/assets/index-BBBehdxo.js", "text/javascript"},
        {"/assets/index-DZ9qakaK.css", "text/css"},
        {"/assets/zorva-cover-DI3lgr7L.jpg", "image/jpeg"},
        {"/assets/velmar-cover-CNx4DosV.png", "image/png"},
        {"/assets/velmar-wordmark-CLHAp-zg.svg", "image/svg+xml"},
        {"/assets/font.woff2", "font/woff2"},
        {"/COVER.PNG", "image/png"},
        {"/assets.d/noextension", "application/octet-stream"},
        {"/file.unknown", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(media_type_for(path), type) << path;
}

// Pinning the lengths makes any edit to either policy text fail here; the development policy omits
// form-action.
TEST(ContentPolicy, TextsAreExact) {
    EXPECT_EQ(PRODUCTION_POLICY.size(), 220u);
    EXPECT_EQ(DEVELOPMENT_POLICY.size(), 274u);
    EXPECT_EQ(DEVELOPMENT_POLICY.find("form-action"), std::string_view::npos);
}

// An existing script-src gets the sources appended and the spacing around ';' normalised to "; ";
// without one, a new directive is added at the end; an empty list returns the text unchanged.
TEST(ContentPolicy, ScriptSourcesAreAppendedInPlaceOrAdded) {
    std::vector<std::string_view> hashes = {"'sha256-A='", "'sha256-B='"};
    EXPECT_EQ(with_script_sources("default-src 'self';  script-src 'self' ;img-src data:", hashes),
              "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B='; img-src data:");
    EXPECT_EQ(with_script_sources("default-src 'self'", hashes),
              "default-src 'self'; script-src 'sha256-A=' 'sha256-B='");
    EXPECT_EQ(with_script_sources(PRODUCTION_POLICY, {}), PRODUCTION_POLICY);
}

// Only a complete %XX with two hex digits is decoded; a bad digit, a single digit or a trailing
// '%' is kept as written.
TEST(RequestPath, PercentEscapesAreDecoded) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"/a%20b.html", "/a b.html"}, {"/%41%62", "/Ab"}, {"/bad%zz", "/bad%zz"},
        {"/cut%4", "/cut%4"},         {"/end%", "/end%"},
    };
    for (const auto& [raw, decoded] : cases) EXPECT_EQ(decode_request_path(raw), decoded) << raw;
}

}  // namespace
}  // namespace hub::platform
