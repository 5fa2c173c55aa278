// minisign verification against signatures from the minisign program itself and from
// hub-minisign, with keys made at test time.

#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "signing.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace hub::update_test {
namespace {

using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;
using namespace hub::update;

// A shell script that serves as the signed installer in every test.
constexpr const char* INSTALLER = "#!/bin/sh\necho installing\n";

struct Signed {
    std::string config_pubkey;
    std::string feed_signature;
};

// A key pair and a signature of `data` made by the minisign program.
Signed minisign_signed(const fs::path& dir, const std::string& data, bool legacy,
                       const std::string& trusted_comment) {
    // Writes the data to dir/file, makes a key pair without a password (-W, so there is no prompt)
    // and signs with the given trusted comment; -l asks for a legacy signature instead of a
    // prehashed one. A failed run is reported, but the function still returns.
    const fs::path program = minisign_program();
    write_file(dir / "file", data);
    auto made = hub::testing::run_child(
        program,
        {.args = {"-G", "-W", "-p", (dir / "key.pub").string(), "-s", (dir / "key.sec").string()}});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::vector<std::string> args{"-S",
                                  "-s",
                                  (dir / "key.sec").string(),
                                  "-m",
                                  (dir / "file").string(),
                                  "-x",
                                  (dir / "file.minisig").string(),
                                  "-t",
                                  trusted_comment};
    if (legacy) args.push_back("-l");
    auto sig = hub::testing::run_child(program, {.args = args});
    EXPECT_EQ(sig.exit_code, 0) << sig.err;
    // Both values are whole files in Base64, the form in which the updater takes its key and feed
    // signature.
    return {base64(read_file(dir / "key.pub")), base64(read_file(dir / "file.minisig"))};
}

// The first read that fails decides the error; only a readable key and signature reach
// verify_minisign.
UpdaterResult<void> verify(const Signed& s, const std::string& data) {
    auto key = read_minisign_public_key(s.config_pubkey);
    if (!key) return std::unexpected(key.error());
    auto sig = read_minisign_signature(s.feed_signature);
    if (!sig) return std::unexpected(sig.error());
    return verify_minisign(*key, *sig, data);
}

// The signature file with its trusted comment replaced, the global signature left as it was.
std::string with_trusted_comment(const std::string& feed_signature, const std::string& comment) {
    std::string decoded = unbase64(feed_signature);
    // The search starts after the first line, skipping the untrusted comment, and stops at the
    // next newline, so the global signature line stays as it was and no longer matches the new
    // comment.
    const auto start = decoded.find("trusted comment: ", decoded.find('\n') + 1);
    const auto end = decoded.find('\n', start);
    decoded.replace(start, end - start, "trusted comment: " + comment);
    return base64(decoded);
}

TEST(Minisign, VerifiesWhatTheMinisignProgramSigns) {
    if (minisign_program().empty()) GTEST_SKIP() << "minisign is not installed";
    struct Case {
        const char* name;
        bool legacy;
        // Changes to apply after signing: the data checked, and the signature.
        std::string data;
        bool tamper_comment;
        const char* error;  // nullptr: verifies
    };
    // One trailing space is enough to change the signed data.
    const std::string tampered = std::string(INSTALLER) + " ";
    const Case cases[] = {
        {"prehashed", false, INSTALLER, false, nullptr},
        {"legacy", true, INSTALLER, false, nullptr},
        {"prehashed, other data", false, tampered, false,
         "the signature does not verify against the public key"},
        {"legacy, other data", true, tampered, false,
         "the signature does not verify against the public key"},
        {"prehashed, trusted comment changed", false, INSTALLER, true,
         "the signature's trusted comment does not verify against the public key"},
        {"legacy, trusted comment changed", true, INSTALLER, true,
         "the signature's trusted comment does not verify against the public key"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Every case signs the original installer; c.data only changes what is checked.
        auto s = minisign_signed(dir.path(), INSTALLER, c.legacy, "timestamp:1 file:installer");
        if (c.tamper_comment)
            s.feed_signature = with_trusted_comment(s.feed_signature, "timestamp:2 file:installer");
        auto verified = verify(s, c.data);
        if (!c.error) {
            // The streamed message runs only when the expectation fails, so error() is read only
            // from an unverified result.
            EXPECT_TRUE(verified) << c.name << ": " << verified.error().description;
        } else {
            // ASSERT_FALSE ends the test on a wrongly accepted case, so error() below is never
            // read from a success.
            ASSERT_FALSE(verified) << c.name;
            EXPECT_EQ(verified.error().description, c.error) << c.name;
        }
    }
}

TEST(Minisign, RefusesASignatureOfAnotherKey) {
    TempDir dir;
    write_file(dir / "installer", INSTALLER);
    const auto trusted = make_key(dir / "trusted");
    const auto other = make_key(dir / "other");
    auto key = read_minisign_public_key(trusted.config_pubkey);
    // The signature comes from the other key, so the key id check rejects it; the expected text
    // shows both ids as minisign_key_id_text prints them.
    auto sig = read_minisign_signature(sign_for_feed(other, dir / "installer"));
    ASSERT_TRUE(key && sig);
    auto verified = verify_minisign(*key, *sig, INSTALLER);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().description, "the signature was made with another key (key id " +
                                                minisign_key_id_text(sig->key_id) + ", expected " +
                                                minisign_key_id_text(key->key_id) + ")");
}

TEST(Minisign, HubMinisignSignaturesVerifyWithTheMinisignProgram) {
    if (minisign_program().empty()) GTEST_SKIP() << "minisign is not installed";
    TempDir dir;
    write_file(dir / "installer", INSTALLER);
    const auto key = make_key(dir / "key");
    for (bool legacy : {false, true}) {
        // Each round overwrites installer.minisig, the signature name minisign -V looks for beside
        // the file given with -m.
        write_file(dir / "installer.minisig",
                   unbase64(sign_for_feed(key, dir / "installer", legacy)));
        auto checked = hub::testing::run_child(
            minisign_program(),
            {.args = {"-V", "-p", key.public_file.string(), "-m", (dir / "installer").string()}});
        EXPECT_EQ(checked.exit_code, 0) << checked.err << checked.out;
        // The public key has the configured form: 152 Base64 characters of a 114-byte key file.
        EXPECT_EQ(key.config_pubkey.size(), 152u);
    }
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
    struct Case {
        std::string key;
        std::string signature;
        const char* error;
    };
    TempDir dir;
    const auto key = make_key(dir / "key");
    write_file(dir / "installer", INSTALLER);
    const std::string good_sig = sign_for_feed(key, dir / "installer");
    // Each case breaks one input and keeps the other the working key or signature.
    const Case cases[] = {
        {"not base64!", good_sig, "the updater's public key is not Base64 text"},
        {base64("untrusted comment: x\nAAAA\n"), good_sig,
         "the updater's public key is not a minisign public key"},
        {key.config_pubkey, "", "the signature is not a minisign signature"},
        {key.config_pubkey, base64("untrusted comment: x\nonly two lines\n"),
         "the signature is not a minisign signature"},
        {key.config_pubkey, "%%%", "the signature is not Base64 text"},
    };
    for (const Case& c : cases) {
        auto k = read_minisign_public_key(c.key);
        auto s = read_minisign_signature(c.signature);
        // The key error is reported first, the signature error only when the key is readable, and
        // an empty string when both parse, which no case expects.
        const std::string error = !k ? k.error().description : (!s ? s.error().description : "");
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace hub::update_test
