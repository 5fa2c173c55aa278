// hub-minisign: throwaway minisign keys and signatures for development builds and tests.
//
//   hub-minisign keygen DIR
//       writes DIR/secret.key, DIR/public.key (a minisign public-key file) and DIR/public.b64
//       (that file as one line of Base64, the form the updater's configuration holds)
//   hub-minisign sign [--legacy] [--base64] [--trusted-comment TEXT] SECRET FILE OUT
//       writes the minisign signature of FILE to OUT: prehashed (BLAKE2b-512) unless --legacy;
//       --base64 writes the signature file as one line of Base64, the form a release feed holds
//
// The secret key is kept unencrypted: these keys sign nothing outside development builds.

#include <sodium.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Printed by main when the arguments fit neither command form, before exiting with status 2.
constexpr const char* USAGE =
    "usage: hub-minisign keygen DIR\n"
    "       hub-minisign sign [--legacy] [--base64] [--trusted-comment TEXT] SECRET FILE OUT\n";

// The libsodium length counts a terminating NUL: 3 bytes need 4 characters plus the NUL, a buffer
// of 5, trimmed back to 4.
std::string base64(const void* data, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), size,
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// The buffer is sized to the input, which is never shorter than the decoded bytes, then shrunk to
// the count written. Returns nullopt when libsodium rejects the text.
std::optional<std::string> unbase64(const std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

// Returns nullopt only when the file cannot be opened.
std::optional<std::string> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Success is the stream state after the flush, so a failed open or a failed write both give false.
bool write_all(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Writes the 8 id bytes from last to first as uppercase hex: bytes 01 02 03 04 05 06 07 08 give
// 0807060504030201.
std::string key_id_text(const unsigned char* id) {
    std::string text;
    char pair[3];
    for (int i = 7; i >= 0; --i) {
        std::snprintf(pair, sizeof pair, "%02X", id[i]);
        text += pair;
    }
    return text;
}

int keygen(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    std::array<unsigned char, 8> id{};
    crypto_sign_keypair(pk.data(), sk.data());
    randombytes_buf(id.data(), id.size());

    // Each blob is the two-byte tag, the 8 id bytes, then the key. That makes 2 + 8 + 32 = 42
    // bytes for the public key and 2 + 8 + 64 = 74 for the secret key, the size sign checks.
    std::string pk_blob = "Ed";
    pk_blob.append(reinterpret_cast<const char*>(id.data()), id.size());
    pk_blob.append(reinterpret_cast<const char*>(pk.data()), pk.size());
    std::string sk_blob = "Ed";
    sk_blob.append(reinterpret_cast<const char*>(id.data()), id.size());
    sk_blob.append(reinterpret_cast<const char*>(sk.data()), sk.size());
    sodium_memzero(sk.data(), sk.size());

    const std::string public_file =
        "untrusted comment: minisign public key: " + key_id_text(id.data()) + "\n" +
        base64(pk_blob.data(), pk_blob.size()) + "\n";
    const std::string secret_file = "untrusted comment: hub-minisign throwaway secret key " +
                                    key_id_text(id.data()) + "\n" +
                                    base64(sk_blob.data(), sk_blob.size()) + "\n";
    // With umask 077, the newly created secret.key gets no group or other permission bits. The old
    // mask is restored before the public files are written.
    const mode_t old = umask(077);
    const bool secret_ok = write_all(dir / "secret.key", secret_file);
    umask(old);
    // A failed secret-key write stops the chain before the public files. public.b64 encodes the
    // whole public-key file text, its comment line and newlines included.
    if (!secret_ok || !write_all(dir / "public.key", public_file) ||
        !write_all(dir / "public.b64", base64(public_file.data(), public_file.size()))) {
        std::fprintf(stderr, "hub-minisign: could not write the keys into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

// Writes four lines: an untrusted comment, the signature blob, the trusted comment, and a second
// signature over the first signature plus that comment.
int sign(bool legacy, bool as_base64, std::optional<std::string> trusted_comment,
         const fs::path& secret_path, const fs::path& file_path, const fs::path& out_path) {
    const auto secret_file = read_all(secret_path);
    const auto data = read_all(file_path);
    if (!secret_file || !data) {
        std::fprintf(stderr, "hub-minisign: could not read %s or %s\n", secret_path.c_str(),
                     file_path.c_str());
        return 1;
    }
    // Only two lines are read. The comment line is ignored, and the second must be the Base64 blob
    // keygen wrote.
    std::istringstream lines(*secret_file);
    std::string comment, key_line;
    std::getline(lines, comment);
    std::getline(lines, key_line);
    const auto blob = unbase64(key_line);
    // Only a 74-byte blob with the Ed tag passes, which keeps the id and key pointers below inside
    // the blob.
    if (!blob || blob->size() != 2 + 8 + crypto_sign_SECRETKEYBYTES ||
        blob->compare(0, 2, "Ed") != 0) {
        std::fprintf(stderr, "hub-minisign: %s is not a hub-minisign secret key\n",
                     secret_path.c_str());
        return 1;
    }
    const auto* id = reinterpret_cast<const unsigned char*>(blob->data() + 2);
    const auto* sk = reinterpret_cast<const unsigned char*>(blob->data() + 10);

    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    const auto* message = reinterpret_cast<const unsigned char*>(data->data());
    unsigned long long message_size = data->size();
    // Unless legacy is set, the signed message is the 64-byte BLAKE2b hash of the file, not the
    // file itself.
    if (!legacy) {
        crypto_generichash(digest.data(), digest.size(), message, data->size(), nullptr, 0);
        message = digest.data();
        message_size = digest.size();
    }
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, message, message_size, sk);

    // The default comment holds the current time in seconds, a tab, and the file's name without
    // its directory.
    if (!trusted_comment)
        trusted_comment = "timestamp:" + std::to_string(std::time(nullptr)) +
                          "\tfile:" + file_path.filename().string();
    // Because the second signature covers the file signature plus the trusted comment, neither can
    // be altered without it failing to verify.
    std::string global_message(reinterpret_cast<const char*>(signature.data()), signature.size());
    global_message += *trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), sk);

    // The tag tells a prehashed signature (ED) from a legacy one (Ed), and is followed by the key
    // id and the 64-byte signature.
    std::string sig_blob = legacy ? "Ed" : "ED";
    sig_blob.append(reinterpret_cast<const char*>(id), 8);
    sig_blob.append(reinterpret_cast<const char*>(signature.data()), signature.size());
    const std::string text = "untrusted comment: signature from hub-minisign secret key\n" +
                             base64(sig_blob.data(), sig_blob.size()) +
                             "\ntrusted comment: " + *trusted_comment + "\n" +
                             base64(global.data(), global.size()) + "\n";
    // With --base64, the whole text becomes one Base64 line with no trailing newline.
    if (!write_all(out_path, as_base64 ? base64(text.data(), text.size()) : text)) {
        std::fprintf(stderr, "hub-minisign: could not write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // libsodium must be started before keygen or sign call into it.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "hub-minisign: libsodium could not be started\n");
        return 1;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen") return keygen(args[1]);
    if (!args.empty() && args[0] == "sign") {
        bool legacy = false, as_base64 = false;
        std::optional<std::string> trusted_comment;
        std::vector<std::string> rest;
        // Options may sit anywhere among the paths, and a repeated --trusted-comment keeps the
        // last value. Given as the final argument, it has no value and counts as a path.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--legacy") {
                legacy = true;
            } else if (args[i] == "--base64") {
                as_base64 = true;
            } else if (args[i] == "--trusted-comment" && i + 1 < args.size()) {
                trusted_comment = args[++i];
            } else {
                rest.push_back(args[i]);
            }
        }
        // Anything other than exactly three paths, SECRET, FILE and OUT in that order, falls
        // through to the usage text.
        if (rest.size() == 3)
            return sign(legacy, as_base64, trusted_comment, rest[0], rest[1], rest[2]);
    }
    std::fputs(USAGE, stderr);
    return 2;
}
