// Runs the real devservice in a temporary folder and talks to it with
// libcurl over TLS, the origin host mapped to its loopback port.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "digest/sha256.hpp"
#include "support/patience.hpp"

namespace devservice_test {

using Json = nlohmann::ordered_json;

inline constexpr const char* ORIGIN = "https://zrvhub-devstandin-000000.invalid";
inline constexpr const char* HOST = "zrvhub-devstandin-000000.invalid";
inline constexpr const char* API_KEY = "sb_publishable_devstandinkey000000000000000000";

struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

struct HttpReply {
    CURLcode curl = CURLE_OK;
    long status = 0;
    std::string body;
    Json json() const;  // discarded when the body is not JSON
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // absolute, or a path on the origin
    std::vector<std::string> headers;
    std::optional<std::string> body;
    long timeout_ms = std::chrono::milliseconds(hub::testing::PATIENCE).count();
};

class DevService {
  public:
    // Starts the server on `seed` (written into a fresh folder) with `files`
    // (relative name -> content) as its release files.
    DevService(const Json& seed, const std::map<std::string, std::string>& files);
    // The same, keeping the server's state in `state_file` (--state), so that it outlives
    // restart().
    DevService(const Json& seed, const std::map<std::string, std::string>& files,
               const std::filesystem::path& state_file);
    // Starts the server on an existing seed file, with the release files in `files_dir` (none
    // when empty).
    explicit DevService(const std::filesystem::path& seed_file,
                        const std::filesystem::path& files_dir = {});
    ~DevService();

    int port() const { return port_; }
    const std::filesystem::path& folder() const { return dir_.path; }
    // SIGTERM, then the exit status.
    int stop();
    // Stops the server (if it runs) and starts a new one on the same seed, files and state file.
    void restart();

    HttpReply send(const HttpRequest& request) const;
    // Conveniences over send(): the key is sent; a token adds the bearer.
    HttpReply get(const std::string& path, const std::string& token = "") const;
    HttpReply post_json(const std::string& path, const Json& body,
                        const std::string& token = "") const;
    HttpReply admin(const std::string& method, const std::string& path,
                    const Json& body = nullptr) const;

    Json sign_in(const std::string& email, const std::string& password) const;  // token reply
    // Asks until `count` replies wait at a hold point (giving up after PATIENCE); answers how
    // many do.
    int held_when(int count) const;

  private:
    void start();

    TempDir dir_;
    std::filesystem::path seed_file_;
    std::filesystem::path files_dir_;
    std::filesystem::path state_file_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The seed most tests share: a buyer who owns Zeta Synth, Velmar (with its
// factory library) and Muted Keys (no release yet) and has Alpha Drums
// pending; another account that owns Alpha Drums; one unconfirmed account.
Json test_seed();
std::map<std::string, std::string> test_files();

inline constexpr const char* BUYER = "buyer@zorvaworks.test";
inline constexpr const char* BUYER_PASSWORD = "buyer-password-1";
inline constexpr const char* OTHER = "other@zorvaworks.test";
inline constexpr const char* OTHER_PASSWORD = "other-password-1";
inline constexpr const char* UNCONFIRMED = "unconfirmed@zorvaworks.test";

class ServiceTest : public ::testing::Test {
  protected:
    DevService service{test_seed(), test_files()};
};

using hub::digest::sha256_hex;
// Deterministic bytes for release files.
std::string sample_bytes(std::size_t size, unsigned seed);

}  // namespace devservice_test
