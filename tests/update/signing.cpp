/*
 * Test helpers for update signing. They encode and decode libsodium's original-variant Base64,
 * make or locate minisign key pairs, and sign files with the HUB_MINISIGN_EXE program. make_key
 * and sign_for_feed each start that program as a child through run, then read back the files it
 * wrote. build_key only reads the key folder fixed at build time by DEV_UPDATE_KEY_DIR and runs
 * nothing.
 */
#include "signing.hpp"

#include <sodium.h>
#include <unistd.h>

#include <stdexcept>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace hub::update_test {

namespace {

// Any nonzero exit becomes an exception carrying the child's error output, so callers never read a
// key or signature from a failed run.
void run(const fs::path& program, std::vector<std::string> args) {
    auto done = hub::testing::run_child(program, {.args = std::move(args)});
    if (done.exit_code != 0) throw std::runtime_error(program.string() + " failed: " + done.err);
}

}  // namespace

std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // ENCODED_LEN counts the terminating NUL that sodium_bin2base64 writes, and dropping it leaves
    // only the text. For example, 3 bytes give a length of 5, then 4 characters.
    out.resize(out.size() - 1);
    return out;
}

std::string unbase64(const std::string& text) {
    // Decoded bytes are never more than the text's characters, so text.size() is enough room.
    // Newlines are skipped as ignorable, and the result is cut to the decoded length.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), "\n", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        throw std::runtime_error("not Base64: " + text);
    out.resize(length);
    return out;
}

KeyPair make_key(const fs::path& dir) {
    run(HUB_MINISIGN_EXE, {"keygen", dir.string()});
    return {dir / "secret.key", dir / "public.key", hub::testing::read_file(dir / "public.b64")};
}

KeyPair build_key() {
    const fs::path dir = DEV_UPDATE_KEY_DIR;
    return {dir / "secret.key", dir / "public.key", hub::testing::read_file(dir / "public.b64")};
}

std::string sign_for_feed(const KeyPair& key, const fs::path& file, bool legacy) {
    // The signature goes beside the signed file and is removed once read, so no .feed-sig file is
    // left behind.
    const fs::path out = file.string() + ".feed-sig";
    std::vector<std::string> args{"sign", "--base64"};
    if (legacy) args.push_back("--legacy");
    args.insert(args.end(), {key.secret.string(), file.string(), out.string()});
    run(HUB_MINISIGN_EXE, args);
    auto text = hub::testing::read_file(out);
    fs::remove(out);
    return text;
}

fs::path minisign_program() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        const fs::path candidate = fs::path(dir) / "minisign";
        // X_OK requires a file the process may execute, not merely one that exists.
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace hub::update_test
