#pragma once
// Keys and signatures made at test time: with the project's hub-minisign, with the minisign
// program itself (a second, independent implementation), and the build's throwaway update key.

#include <filesystem>
#include <string>

namespace hub::update_test {

namespace fs = std::filesystem;

struct KeyPair {
    fs::path secret;
    fs::path public_file;
    std::string config_pubkey;  // Base64 of the public-key file, as the updater's settings hold it
};

std::string base64(const std::string& bytes);
std::string unbase64(const std::string& text);

// A fresh key pair made with hub-minisign in `dir`.
KeyPair make_key(const fs::path& dir);
// The development build's own key: the one compiled into hub-invoke.
KeyPair build_key();
// The feed form (Base64 of the signature file) of a hub-minisign signature of `file`.
std::string sign_for_feed(const KeyPair& key, const fs::path& file, bool legacy = false);

// The minisign program, or empty when it is not installed.
fs::path minisign_program();

}  // namespace hub::update_test
