// What the download command tests run against: the account harness (real keyring, stand-in
// over TLS, hub-invoke) on a seed whose release files are made at test time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "account_harness.hpp"

namespace hub::download_test {

using auth_test::Hub;
using auth_test::Json;
namespace fs = std::filesystem;

inline constexpr const char* BUYER = "buyer@zorvaworks.test";
inline constexpr const char* BUYER_PASSWORD = "buyer-password-1";
inline constexpr std::size_t ZETA_BYTES = 4096;
inline constexpr std::size_t VELMAR_BYTES = 1000000;
inline constexpr std::size_t FACTORY_BYTES = 200000;

class DownloadTest : public auth_test::AccountTest {
  protected:
    DownloadTest();
    // The same seed with other release files.
    explicit DownloadTest(const std::map<std::string, std::string>& files);

    // hub-invoke signed in as the buyer.
    std::unique_ptr<Hub> signed_in_hub(
        std::map<std::string, std::optional<std::string>> extra = {});
    // The download folder in effect by default.
    fs::path staging() const;
    // The release file of a product as the stand-in serves it.
    std::string release(const std::string& name) const;
    // A fresh ticket straight from the stand-in.
    Json ticket(const std::string& slug, bool factory = false) const;
    // Requests for release files.
    Json file_requests();
    // Payloads of the progress events hub-invoke printed.
    static std::vector<Json> progress_events(const Hub& hub);
    // Names of the files in the download folder.
    std::vector<std::string> staged_names() const;
};

// The release files of the seed: bytes that are no package.
std::map<std::string, std::string> sample_files();

Json rejected(const std::string& kind, const std::string& message);
std::string internal(const std::string& detail);

}  // namespace hub::download_test
