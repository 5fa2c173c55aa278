#include "download_harness.hpp"

#include <fstream>
#include <sstream>

namespace hub::download_test {

namespace {

Json seed() {
    // `files_dir` names the folder that `release` reads under the service folder, and each `file`
    // names an entry that `sample_files` supplies.
    return Json::parse(R"({
    "files_dir": "files",
    "accounts": [{"email": "buyer@zorvaworks.test", "password": "buyer-password-1"}],
    "products": [
      {"slug": "zeta", "name": "Zeta Synth", "kind": "instrument", "latest_version": "3.1.0",
       "artifacts": {"windows": {"file": "zeta.zip", "file_name": "Zeta-3.1.0.zip"}}},
      {"slug": "velmar", "name": "Velmar", "kind": "instrument", "latest_version": "1.4.0",
       "artifacts": {"windows": {"file": "velmar.zip", "file_name": "Velmar-1.4.0.zip"}},
       "factory_library": {"content_slug": "velmar_factory", "version": "1.2.0", "file": "velmar_factory.zip"}},
      {"slug": "mute", "name": "Muted Keys", "kind": "expansion"}
    ],
    "purchases": [
      {"email": "buyer@zorvaworks.test", "product_slug": "zeta"},
      {"email": "buyer@zorvaworks.test", "product_slug": "velmar"},
      {"email": "buyer@zorvaworks.test", "product_slug": "mute"}
    ]
  })");
}

}  // namespace

std::map<std::string, std::string> sample_files() {
    // Each file gets the byte count of its `*_BYTES` constant; these bytes are not valid packages.
    return {{"zeta.zip", devservice_test::sample_bytes(ZETA_BYTES, 11)},
            {"velmar.zip", devservice_test::sample_bytes(VELMAR_BYTES, 12)},
            {"velmar_factory.zip", devservice_test::sample_bytes(FACTORY_BYTES, 13)}};
}

DownloadTest::DownloadTest() : AccountTest(seed(), sample_files()) {}

DownloadTest::DownloadTest(const std::map<std::string, std::string>& files)
    : AccountTest(seed(), files) {}

std::unique_ptr<Hub> DownloadTest::signed_in_hub(
    std::map<std::string, std::optional<std::string>> extra) {
    auto h = hub(std::move(extra));
    Json answer = h->call("sign_in", {{"email", BUYER}, {"password", BUYER_PASSWORD}});
    // EXPECT rather than ASSERT, so a failed sign-in is reported and the hub is still returned to
    // the test.
    EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    return h;
}

fs::path DownloadTest::staging() const {
    return home_.path / ".local/share/app.zorvaworks.hub/staging";
}

std::string DownloadTest::release(const std::string& name) const {
    // An unopened or missing file copies no bytes, so the result is an empty string rather than an
    // exception.
    std::ifstream in(service_->folder() / "files" / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Json DownloadTest::ticket(const std::string& slug, bool factory) const {
    const std::string token = service_->sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    Json body = {{"platform", "windows"}, {"product_slug", slug}};
    if (factory) body["component"] = "factory_library";
    return service_->post_json("/functions/v1/download", body, token).json();
}

Json DownloadTest::file_requests() {
    Json out = Json::array();
    // `value` with a default skips any recorded request that has no path; only signed-storage
    // fetches count as file downloads.
    for (auto& r : requests())
        if (r.value("path", "").starts_with("/storage/v1/object/sign/")) out.push_back(r);
    return out;
}

std::vector<Json> DownloadTest::progress_events(const Hub& hub) {
    std::vector<Json> out;
    for (const auto& line : hub.other_lines()) {
        // The non-throwing parse turns lines that are not JSON into a value that is not an object,
        // so these lines are skipped instead of failing the test.
        Json parsed = Json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.value("event", "") == "download://progress")
            out.push_back(parsed["payload"]);
    }
    return out;
}

std::vector<std::string> DownloadTest::staged_names() const {
    std::vector<std::string> names;
    std::error_code error;
    // The error-code overload makes a missing staging folder give an empty list, not an exception.
    for (const auto& entry : fs::directory_iterator(staging(), error))
        names.push_back(entry.path().filename().string());
    // Sorted so tests can compare against a fixed list, whatever order the directory lists its
    // entries in.
    std::sort(names.begin(), names.end());
    return names;
}

Json rejected(const std::string& kind, const std::string& message) {
    return auth_test::rejected(kind, message);
}

std::string internal(const std::string& detail) { return "Something went wrong: " + detail; }

}  // namespace hub::download_test
