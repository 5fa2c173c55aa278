// The signature read in this process: a module's certificate table and a script's signature
// block, against what osslsigncode itself extracts, and damaged forms of both.

#include "platform/codesign/signature_blob.hpp"

#include <gtest/gtest.h>

#include <random>

#include "platform/process/child_process.hpp"
#include "support/code_signing.hpp"
#include "support/pe_module.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::make_pe_module;
using hub::testing::PeModuleOptions;
using hub::testing::win_certificate;

// Values of the revision and certificate-type fields in a certificate table entry header.
constexpr std::uint16_t REVISION_2 = 0x0200;
constexpr std::uint16_t SIGNED_DATA = 0x0002;
constexpr std::uint16_t X509_TYPE = 0x0001;

// A nullopt table builds a module with no certificate table entry at all; an empty string builds
// an empty one.
std::string module_with_table(std::optional<std::string> table, bool pe32 = false) {
    PeModuleOptions options;
    options.certificate_table = std::move(table);
    options.pe32 = pe32;
    return make_pe_module(options);
}

// Wraps the bytes as a readable source and returns the DER bytes of the first signed-data entry,
// if any.
std::optional<std::string> blob_of(std::string_view image) {
    return pe_signature_blob(read_from_bytes(image));
}

// The fourth argument to win_certificate overrides the entry's length field, so "length shorter
// than the header", "past the table" and "zero length" keep the same payload but lie about its
// size.
TEST(PeSignatureBlob, TheFirstSignedDataEntryOfTheTable) {
    const std::string der = "0\x82 signed data";
    struct Case {
        const char* name;
        std::optional<std::string> table;
        std::optional<std::string> blob;
    };
    const Case cases[] = {
        {"one entry", win_certificate(REVISION_2, SIGNED_DATA, der), der},
        {"after an entry of another type",
         win_certificate(REVISION_2, X509_TYPE, "x509") +
             win_certificate(REVISION_2, SIGNED_DATA, der),
         der},
        {"the first of two",
         win_certificate(REVISION_2, SIGNED_DATA, der) +
             win_certificate(REVISION_2, SIGNED_DATA, "second"),
         der},
        {"no table", std::nullopt, std::nullopt},
        {"empty table", "", std::nullopt},
        {"other revision", win_certificate(0x0100, SIGNED_DATA, der), std::nullopt},
        {"only another type", win_certificate(REVISION_2, X509_TYPE, der), std::nullopt},
        {"length shorter than the header", win_certificate(REVISION_2, SIGNED_DATA, der, 4),
         std::nullopt},
        {"length past the table", win_certificate(REVISION_2, SIGNED_DATA, der, 4096),
         std::nullopt},
        {"zero length", win_certificate(REVISION_2, SIGNED_DATA, der, 0), std::nullopt},
        {"header cut short", std::string("\x10\0\0\0\0\x02", 6), std::nullopt},
    };
    // Each case runs against both image kinds, since the table's location is read from differently
    // laid-out headers.
    for (bool pe32 : {false, true}) {
        for (const Case& c : cases)
            EXPECT_EQ(blob_of(module_with_table(c.table, pe32)), c.blob) << c.name << " " << pe32;
    }
    // A table that runs past the end of the file is not read at all.
    const std::string image = module_with_table(win_certificate(REVISION_2, SIGNED_DATA, der));
    EXPECT_EQ(blob_of(std::string_view(image).substr(0, image.size() - 1)), std::nullopt);
    // Bytes too short to hold the headers yield nullopt rather than an error.
    EXPECT_EQ(blob_of("MZ"), std::nullopt);
    EXPECT_EQ(blob_of(""), std::nullopt);
}

// Cut, flipped and random images never crash the reader (run under the sanitizers too).
TEST(PeSignatureBlob, SurvivesDamagedImages) {
    // A fixed seed and a 600-byte random payload; the entry of another type first means damage can
    // also hit the step from one entry to the next.
    std::mt19937 random(23);
    std::string payload(600, '\0');
    for (char& c : payload) c = static_cast<char>(random());
    const std::string image = module_with_table(win_certificate(REVISION_2, X509_TYPE, "x") +
                                                win_certificate(REVISION_2, SIGNED_DATA, payload));
    // The undamaged image must give back the payload, or the damage rounds below would prove
    // nothing.
    ASSERT_EQ(blob_of(image), payload);
    for (std::size_t cut = 0; cut < image.size(); cut += 5)
        (void)blob_of(std::string_view(image).substr(0, cut));
    for (int round = 0; round < 4000; ++round) {
        std::string damaged = image;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Half of the flips land in the headers and the table, where they matter most.
            const std::size_t at =
                random() % 2 ? random() % 512 : image.size() - 1 - random() % 700;
            // One write in three is 0xFF, the rest a random byte.
            damaged[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        }
        (void)blob_of(damaged);
    }
}

// Marker lines that must each stand alone on a line for a block to count.
const std::string BEGIN = "# SIG # Begin signature block";
const std::string END = "# SIG # End signature block";

// A block counts only with both markers on lines of their own; each line between must be a "# "
// comment, and the pieces are joined and base64-decoded. Either line ending works, and the last
// complete block wins.
TEST(ScriptSignatureBlob, TheLastCompleteBlock) {
    // "c2lnbmVk" is "signed", "b3RoZXI=" is "other".
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> blob;
    };
    const Case cases[] = {
        {"CR LF lines", "<# x #>\r\n\r\n" + BEGIN + "\r\n# c2ln\r\n# bmVk\r\n" + END + "\r\n",
         "signed"},
        {"LF lines", "x\n" + BEGIN + "\n# c2lnbmVk\n" + END, "signed"},
        {"at the very start", BEGIN + "\n# c2lnbmVk\n" + END + "\n", "signed"},
        {"the last of two",
         BEGIN + "\n# b3RoZXI=\n" + END + "\n" + BEGIN + "\n# c2lnbmVk\n" + END + "\n", "signed"},
        {"no block", "<# x #>\r\n", std::nullopt},
        {"no end", "x\n" + BEGIN + "\n# c2lnbmVk\n", std::nullopt},
        {"begin inside a line", "x " + BEGIN + "\n# c2lnbmVk\n" + END, std::nullopt},
        {"begin line with more on it", "x\n" + BEGIN + " more\n# c2lnbmVk\n" + END, std::nullopt},
        {"a line that is no comment", "x\n" + BEGIN + "\nc2lnbmVk\n" + END, std::nullopt},
        {"not base64", "x\n" + BEGIN + "\n# c2ln!!!!\n" + END, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(script_signature_blob(c.text), c.blob) << c.name;
}

// Each round cuts the text to a random prefix, including empty, and changes one random byte in it.
TEST(ScriptSignatureBlob, SurvivesDamagedBlocks) {
    std::mt19937 random(5);
    const std::string text = "x\r\n" + BEGIN + "\r\n# c2ln\r\n# bmVk\r\n" + END + "\r\n";
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = text.substr(0, random() % (text.size() + 1));
        if (!damaged.empty()) damaged[random() % damaged.size()] = static_cast<char>(random());
        (void)script_signature_blob(damaged);
    }
}

// A path that cannot be read is an error whose message begins with "could not read" and the path.
TEST(ReadSignatureBlob, AFileThatCannotBeOpenedIsAnError) {
    hub::testing::TempDir dir;
    const auto gone = read_signature_blob(dir / "gone.dll");
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().message.starts_with("could not read " + (dir / "gone.dll").string()))
        << gone.error().message;
    // A folder is no file and carries no signature.
    EXPECT_EQ(read_signature_blob(dir.path()).value(), std::nullopt);
}

// The same bytes as the tool's own extraction, for modules of both kinds and a script.
TEST(ReadSignatureBlob, ReadsWhatTheToolExtracts) {
    // Needs a code-signing root and the signing tools installed, and is skipped otherwise.
    const auto root = hub::testing::build_code_signing();
    if (!root || !hub::testing::have_signing_tools()) GTEST_SKIP() << "no code-signing root";
    hub::testing::TempDir dir;
    PeModuleOptions pe32;
    pe32.pe32 = true;
    // Two module kinds and one script, each signed with the same publisher.
    const std::pair<std::string, std::string> files[] = {
        {"module.dll", make_pe_module()},
        {"module32.dll", make_pe_module(pe32)},
        {"ZORVA-CONTENT.ps1", "<# ZORVA-CONTENT-V1\n{}\n#>\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        const fs::path file = dir / name;
        hub::testing::write_file(file, hub::testing::signed_bytes(bytes, name, root->publisher));
        const fs::path der = dir / (name + ".der");
        // The tool's own extract-signature output is the reference DER for each file.
        const auto extracted =
            run_child({"osslsigncode", {"extract-signature", "-in", file, "-out", der}, {}});
        ASSERT_TRUE(extracted && extracted->exit_code == 0) << name;
        const std::string expected = hub::testing::read_file(der);
        const auto blob = read_signature_blob(file);
        ASSERT_TRUE(blob) << blob.error().message;
        // The outer check is the read succeeding; this one is a signature being found.
        ASSERT_TRUE(*blob) << name;
        // A module's entry is padded to eight bytes after the DER value.
        ASSERT_GE((*blob)->size(), expected.size()) << name;
        EXPECT_LT((*blob)->size() - expected.size(), 8u) << name;
        // The blob must begin with exactly the bytes the tool extracted.
        EXPECT_EQ((*blob)->substr(0, expected.size()), expected) << name;
    }
    // An unsigned module is a successful read with no blob, not an error.
    hub::testing::write_file(dir / "unsigned.dll", make_pe_module());
    const auto unsigned_blob = read_signature_blob(dir / "unsigned.dll");
    ASSERT_TRUE(unsigned_blob) << unsigned_blob.error().message;
    EXPECT_EQ(*unsigned_blob, std::nullopt);
}

}  // namespace
}  // namespace hub::platform
