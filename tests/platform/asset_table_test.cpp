// The embedded file table: Brotli round trips, the generated placeholder table against its
// source files, and the generator's output and rebuild behaviour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "asset_embedder.hpp"
#include "platform/assets/embedded_assets.hpp"
#include "platform/assets/media_type.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored, so the comparisons against decompressed table contents
// are exact.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Parent folders are created first so that nested paths such as assets/index-1.js can be written.
// The temporary stream is flushed and closed at the end of the statement, before any generator run
// reads the file.
void write_file(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The cases cover the empty input, a single byte, 300000 pseudo-random bytes and 20000 repetitive
// HTML rows. The fixed seed 42 makes the random bytes repeat on every run. The random data barely
// compresses, while the HTML compresses heavily.
TEST(AssetTable, BrotliRoundTrip) {
    std::mt19937 rng(42);
    std::string random(300000, '\0');
    for (auto& c : random) c = static_cast<char>(rng());
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<div class=\"row\">" + std::to_string(i) + "</div>\n";
    for (const std::string& original : {std::string(), std::string("x"), random, text}) {
        auto stored = embed::brotli_compress(original);
        // The last field is the uncompressed size that decompress checks the output against.
        EmbeddedFile file{"/f", "application/octet-stream", stored, original.size()};
        auto back = decompress(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, original);
    }
}

// "hello" is 5 bytes, so claiming 4 or 6 must both fail. The size check catches both a short claim
// and a long one.
TEST(AssetTable, WrongServedSizeIsCorrupt) {
    auto stored = embed::brotli_compress("hello");
    EXPECT_FALSE(decompress({"/f", "text/plain", stored, 4}));
    EXPECT_FALSE(decompress({"/f", "text/plain", stored, 6}));
}

TEST(AssetTable, PlaceholderTableHoldsEveryFileAsBuilt) {
    const auto& table = assets::placeholder_assets();
    const fs::path dist = HUB_PLACEHOLDER_DIST;
    std::size_t count = 0;
    std::string script_bytes;
    // Each regular file maps to the key "/" plus its relative path with forward slashes, so
    // dist/assets/x.js is looked up as "/assets/x.js".
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        ++count;
        const auto path = "/" + fs::relative(entry.path(), dist).generic_string();
        const auto* file = find_file(table, path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(file->media_type, media_type_for(path));
        auto bytes = decompress(*file);
        ASSERT_TRUE(bytes) << path;
        EXPECT_EQ(*bytes, read_file(entry.path())) << path;
        // Only the last script's bytes are kept, which is enough because the check below expects
        // exactly one every-page hash.
        if (file->media_type == "text/javascript") script_bytes = *bytes;
    }
    // Equal counts mean the table holds no entries beyond the folder's files.
    EXPECT_EQ(table.files.size(), count);
    ASSERT_EQ(table.every_page_hashes.size(), 1u);
    EXPECT_EQ(table.every_page_hashes[0], embed::script_hash_source(script_bytes));
    EXPECT_TRUE(page_script_hashes(table, "/index.html").empty());
    // Lookup is by exact path, so a key without its extension finds nothing.
    EXPECT_EQ(find_file(table, "/index"), nullptr);
}

TEST(AssetTable, ScriptHashIsThePolicySourceOfTheSha256) {
    // SHA-256 of the empty input and of "abc", Base64.
    EXPECT_EQ(embed::script_hash_source(""),
              "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(embed::script_hash_source("abc"),
              "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    // 53 is the 8 characters of the quote and "sha256-", plus 44 Base64 characters for 32 bytes,
    // plus the closing quote.
    EXPECT_EQ(embed::script_hash_source("abc").size(), 53u);
}

class Generator : public ::testing::Test {
  protected:
    int run_generator() {
        // Each path is wrapped in single quotes for the shell. The third argument names the
        // generated function, which the rebuild test finds as "test_assets()". stderr goes to the
        // file err so that a refusal's reason can be read back.
        const std::string command = std::string("'") + HUB_EMBED_ASSETS_TOOL + "' '" +
                                    dist().string() + "' '" + output().string() +
                                    "' test_assets 2>'" + (temp.path() / "err").string() + "'";
        // WEXITSTATUS extracts the tool's exit code from the wait status that std::system returns.
        return WEXITSTATUS(std::system(command.c_str()));
    }
    fs::path dist() const { return temp.path() / "dist"; }
    fs::path output() const { return temp.path() / "out" / "table.cpp"; }

    hub::testing::TempDir temp;
};

TEST_F(Generator, RewritesItsOutputOnlyWhenTheFolderChanged) {
    write_file(dist() / "index.html",
               "<!doctype html><script type=module src=/assets/index-1.js></script>");
    write_file(dist() / "assets/index-1.js", "export {}");
    fs::create_directories(output().parent_path());
    ASSERT_EQ(run_generator(), 0);
    auto first = read_file(output());
    EXPECT_NE(first.find(embed::script_hash_source("export {}")), std::string::npos);
    EXPECT_NE(first.find("test_assets()"), std::string::npos);

    // A marker is appended to the output. If a rerun over the unchanged folder leaves the marker
    // in place, the output was not rewritten.
    std::ofstream(output(), std::ios::app) << "// untouched\n";
    ASSERT_EQ(run_generator(), 0);
    EXPECT_EQ(read_file(output()), first + "// untouched\n");

    // A one-byte change to the script must cause a rewrite, so the marker disappears and the new
    // hash appears.
    write_file(dist() / "assets/index-1.js", "export {};");
    ASSERT_EQ(run_generator(), 0);
    auto second = read_file(output());
    EXPECT_EQ(second.find("// untouched"), std::string::npos);
    EXPECT_NE(second.find(embed::script_hash_source("export {};")), std::string::npos);
    // The first line of the output differs between the two folders, so that line depends on the
    // folder's contents.
    EXPECT_NE(second.substr(0, second.find('\n')), first.substr(0, first.find('\n')));
}

TEST_F(Generator, RefusesAFolderWithoutIndexHtml) {
    write_file(dist() / "assets/index-1.js", "export {}");
    fs::create_directories(output().parent_path());
    // Without index.html the tool exits nonzero, writes no output and names the reason on stderr.
    EXPECT_NE(run_generator(), 0);
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_NE(read_file(temp.path() / "err").find("no index.html"), std::string::npos);
}

}  // namespace
}  // namespace hub::platform
