/*
 * Tests parse_signed_manifest, which takes a signed manifest document and the expected product
 * slug and returns the manifest or an Untrusted error. Documents are built with manifest_json and
 * signed_document, then edited by hand where a case needs text those builders cannot make. One
 * table gives, for each broken rule, the exact message it must produce. A second list holds inputs
 * that sit just inside each limit and must be accepted.
 */
#include "content_package/signed_manifest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "content_package/manifest_text.hpp"

namespace hub::content_package {
namespace {

using testing::FakeSignature;
using testing::manifest_json;
using testing::ManifestMember;
using testing::signed_document;

// A well-formed digest: 64 lowercase hex characters.
const std::string HASH(64, 'a');

// Sizes 10 and 20 give total_bytes 30, the text that wrong_total searches for.
std::string factory_json() {
    return manifest_json("velmar_factory", "1.2.0",
                         {{"_velmar-library.json", 10, HASH}, {"Samples/Kick.wav", 20, HASH}});
}

TEST(ParseSignedManifest, ReadsAPlainDocument) {
    auto manifest = parse_signed_manifest(signed_document(factory_json()), "velmar_factory");
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version, "1.2.0");
    EXPECT_EQ(manifest->total_bytes, 30u);
    ASSERT_EQ(manifest->entries.size(), 2u);
    EXPECT_EQ(manifest->entries[1].path, "Samples/Kick.wav");
}

TEST(ParseSignedManifest, WindowsLineEndsAndByteOrderMarksReadLikePlainOnes) {
    const std::string plain = signed_document(factory_json());
    std::string crlf;
    // Puts a carriage return before every line feed, including those inside the fake signature
    // block.
    for (char c : plain) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string bom = "\xEF\xBB\xBF";
    // CRLF alone, one byte order mark on plain text, and two marks before CRLF text must all read
    // like the plain document.
    for (const std::string& text : {crlf, bom + plain, bom + bom + crlf}) {
        auto manifest = parse_signed_manifest(text, "velmar_factory");
        ASSERT_TRUE(manifest) << manifest.error().message;
        EXPECT_EQ(manifest->entries.size(), 2u);
    }
}

struct Case {
    const char* name;
    std::string text;
    std::string slug;
    std::string message;
};

std::string with_entries(std::vector<ManifestMember> entries, std::string slug = "velmar_factory",
                         std::string version = "1.2.0") {
    return signed_document(manifest_json(slug, version, std::move(entries)));
}

std::vector<Case> refusals() {
    const std::string json = factory_json();
    const std::string format = "The content manifest has an unexpected format.";
    const std::string not_signed = "The content manifest is not a signed data document.";
    const std::string unreadable = "The signed content manifest is unreadable.";
    const std::string product = "The signed content manifest does not describe this product.";
    const std::string member = "The content manifest contains an invalid or executable member.";
    const std::string layout = "The content manifest has an invalid size or library layout.";
    const ManifestMember marker{"_velmar-library.json", 1, HASH};
    std::string extra_key = json;
    // Inserted just after the opening brace, so the unknown key comes first in the object.
    extra_key.insert(1, "\"note\":\"x\",");
    std::string extra_entry_key = json;
    // The 7 characters replaced are "bytes" with its quotes; only the first entry gets the extra
    // key.
    extra_entry_key.replace(extra_entry_key.find("\"bytes\""), 7, "\"x\":1,\"bytes\"");
    std::string lone_cr_header = signed_document(json);
    // Index 19 is the line feed right after the 19-character header line, so the header ends with
    // a bare carriage return.
    lone_cr_header.replace(19, 1, "\r");
    std::string schema_two = json;
    // 10 is the length of "schema":1 with its quotes.
    schema_two.replace(schema_two.find("\"schema\":1"), 10, "\"schema\":2");
    std::vector<ManifestMember> many;
    // 129 members of exactly 512 MiB each pass the per-member limit but total 64.5 GiB, just over
    // 64 GiB. The slug is not velmar_factory, so no library marker is needed.
    for (int i = 0; i < 129; ++i)
        many.push_back({"s" + std::to_string(i) + ".wav", 536'870'912, HASH});
    std::string wrong_total = json;
    // 16 is the length of "total_bytes":30; the new total is one more than the real sum.
    wrong_total.replace(wrong_total.find("\"total_bytes\":30"), 16, "\"total_bytes\":31");
    // Cases are grouped by message: the text layout, then the signature block, JSON reading,
    // product and version, members, and last the sizes and library layout.
    return {
        {"empty", "", "velmar_factory", format},
        {"no header", json, "velmar_factory", format},
        {"header in lower case", "<# zorva-content-v1\n" + json + "\n#>\n" + FakeSignature,
         "velmar_factory", format},
        {"header ended by a lone carriage return", lone_cr_header, "velmar_factory", format},
        {"closing marker on the JSON's line",
         "<# ZORVA-CONTENT-V1\n" + json + "#>\n" + FakeSignature, "velmar_factory", format},
        {"no closing marker", "<# ZORVA-CONTENT-V1\n" + json + "\n", "velmar_factory", format},
        {"no signature block", "<# ZORVA-CONTENT-V1\n" + json + "\n#>\n", "velmar_factory",
         not_signed},
        {"stray word in the block",
         "<# ZORVA-CONTENT-V1\n" + json +
             "\n#>\n# SIG # Begin signature block\n# MIIa\nstray\n# SIG # End signature block\n",
         "velmar_factory", not_signed},
        {"block not ended",
         "<# ZORVA-CONTENT-V1\n" + json + "\n#>\n# SIG # Begin signature block\n# MIIa\n",
         "velmar_factory", not_signed},
        {"block too short", "<# ZORVA-CONTENT-V1\n" + json + "\n#>\n# SIG # End signature block",
         "velmar_factory", not_signed},
        {"text after the marker on its line",
         "<# ZORVA-CONTENT-V1\n" + json + "\n#> Write-Host hi\n" + FakeSignature, "velmar_factory",
         not_signed},
        {"not JSON", signed_document("{"), "velmar_factory", unreadable},
        {"unknown manifest key", signed_document(extra_key), "velmar_factory", unreadable},
        {"unknown entry key", signed_document(extra_entry_key), "velmar_factory", unreadable},
        {"schema 2", signed_document(schema_two), "velmar_factory", product},
        {"another product", signed_document(json), "velmar_extra", product},
        {"expected slug out of form", with_entries({{"a.wav", 1, HASH}}, "V"), "V", product},
        {"empty version", with_entries({marker}, "velmar_factory", ""), "velmar_factory", product},
        {"version with a plus", with_entries({marker}, "velmar_factory", "1.0+1"), "velmar_factory",
         product},
        {"version of 65 characters", with_entries({marker}, "velmar_factory", std::string(65, '1')),
         "velmar_factory", product},
        {"no entries", with_entries({}), "velmar_factory", product},
        {"extension in upper case", with_entries({marker, {"Samples/Kick.WAV", 1, HASH}}),
         "velmar_factory", member},
        {"text file", with_entries({marker, {"Docs/readme.txt", 1, HASH}}), "velmar_factory",
         member},
        {"script", with_entries({marker, {"run.ps1", 1, HASH}}), "velmar_factory", member},
        {"dot name without extension", with_entries({marker, {"Samples/.wav", 1, HASH}}),
         "velmar_factory", member},
        {"paths equal but for case",
         with_entries({marker, {"Samples/kick.wav", 1, HASH}, {"samples/KICK.wav", 1, HASH}}),
         "velmar_factory", member},
        {"member above 512 MiB", with_entries({marker, {"big.wav", 536'870'913, HASH}}),
         "velmar_factory", member},
        {"hash in upper case", with_entries({marker, {"a.wav", 1, std::string(64, 'A')}}),
         "velmar_factory", member},
        {"hash of 63 characters", with_entries({marker, {"a.wav", 1, std::string(63, 'a')}}),
         "velmar_factory", member},
        {"total different", signed_document(wrong_total), "velmar_factory", layout},
        {"total above 64 GiB", with_entries(many, "sample_pack"), "sample_pack", layout},
        {"factory without marker", with_entries({{"Samples/a.wav", 1, HASH}}), "velmar_factory",
         layout},
        {"factory marker below the top", with_entries({{"x/_velmar-library.json", 1, HASH}}),
         "velmar_factory", layout},
    };
}

// Every refusal must be Untrusted, whichever rule broke, and must carry the message its case
// names.
TEST(ParseSignedManifest, RefusesEachBrokenRuleWithItsMessage) {
    for (const Case& c : refusals()) {
        auto manifest = parse_signed_manifest(c.text, c.slug);
        ASSERT_FALSE(manifest) << c.name;
        EXPECT_EQ(manifest.error().kind, ErrorKind::Untrusted) << c.name;
        EXPECT_EQ(manifest.error().message, c.message) << c.name;
    }
}

TEST(ParseSignedManifest, AcceptsTheEdgesOfEachRule) {
    // The marker differs in case from the one the refusals use and has size 0. This shows the
    // marker match ignores case and zero-byte members pass.
    const ManifestMember marker{"_VELMAR-library.json", 0, HASH};
    // Each entry sits at a limit: a member of exactly 512 MiB, each allowed extension and a name
    // ending in two dots, a 64-character version, a 48-character slug, and blank or space-only
    // lines in and around the signature block.
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {with_entries({marker, {"exact.wav", 536'870'912, HASH}}), "velmar_factory"},
        {with_entries({{"a.flac", 1, HASH},
                       {"b.csv", 1, HASH},
                       {"c.qorinpreset", 1, HASH},
                       {"d.qorincategory", 1, HASH},
                       {"x..json", 1, HASH}},
                      "ab"),
         "ab"},
        {with_entries({marker}, "velmar_factory", std::string(64, 'v')), "velmar_factory"},
        {with_entries({{"a.wav", 1, HASH}}, std::string(48, 'z')), std::string(48, 'z')},
        // Blank lines inside the block, a lone carriage return kept in the JSON's white space.
        {"<# ZORVA-CONTENT-V1\n" + manifest_json("ab", "1", {{"a.wav", 1, HASH}}) +
             "\r\n#>\n\n# SIG # Begin signature block\n# MIIa\n   \n# SIG # End signature "
             "block\n\n",
         "ab"},
    };
    for (const auto& [text, slug] : accepted) {
        auto manifest = parse_signed_manifest(text, slug);
        // The error message is read only on failure, and the whole text is printed to show which
        // case broke.
        EXPECT_TRUE(manifest) << (manifest ? "" : manifest.error().message) << "\n" << text;
    }
}

}  // namespace
}  // namespace hub::content_package
