// What the account tests run against: the real secret store (a private D-Bus session with
// gnome-keyring, its own HOME), the stand-in service over TLS, and hub-invoke driven one
// request at a time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/keyring_session.hpp"
#include "support/standin_service.hpp"

namespace hub::auth_test {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

inline constexpr const char* DEMO_EMAIL = "demo@zorvaworks.test";
inline constexpr const char* DEMO_PASSWORD = "demo-password-1";
inline constexpr const char* UNCONFIRMED_EMAIL = "unconfirmed@zorvaworks.test";

inline constexpr const char* SESSION_ENDED = "Your session has ended. Please sign in again.";
inline constexpr const char* OFFLINE =
    "Could not reach ZORVA Works. Check your internet connection and try again.";
inline constexpr const char* KEYCHAIN_READ_REFUSED =
    "Could not read your saved sign-in from the keychain, so you will need to sign in again. This "
    "normally "
    "happens after the Hub has been updated.";

using Keyring = hub::testing::KeyringSession;

// One hub-invoke process; requests are written one at a time, or several before answers are read.
class Hub {
  public:
    explicit Hub(std::map<std::string, std::optional<std::string>> env);
    ~Hub();

    // Sends one request and returns its id.
    long send(const std::string& command, const Json& args = Json::object());
    // {"ok": value} or {"reject": value} of request `id`.
    Json answer(long id);
    // Sends and waits for the answer.
    Json call(const std::string& command, const Json& args = Json::object()) {
        return answer(send(command, args));
    }
    // Closes input, waits for the exit; gives the exit status.
    int finish();
    // Standard error so far (complete after finish()).
    std::string err() const;
    // Lines of standard output that are not answers.
    const std::vector<std::string>& other_lines() const { return other_; }
    // Request ids in the order their answers arrived, as far as they have been read.
    const std::vector<long>& answer_order() const { return answer_order_; }

  private:
    bool read_line(std::string& line);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    long next_id_ = 0;
    std::string buffer_;
    std::map<long, Json> answers_;
    std::vector<long> answer_order_;
    std::vector<std::string> other_;
    fs::path err_file_;
    devservice_test::TempDir err_dir_;
};

// A fresh HOME, its keyring, and the stand-in on the default seed.
class AccountTest : public ::testing::Test {
  protected:
    AccountTest();
    // The stand-in on `seed` with `files` as its release files (see DevService).
    AccountTest(const Json& seed, const std::map<std::string, std::string>& files);

    // hub-invoke with this test's HOME, bus and stand-in port; `extra` adds or removes variables.
    std::unique_ptr<Hub> hub(std::map<std::string, std::optional<std::string>> extra = {});
    // Arms a fault on the stand-in.
    void fault(const Json& spec);
    void config(const Json& settings);
    // Requests the stand-in received, optionally only those to `path` (and whose query holds
    // `query`).
    Json requests(const std::string& path = "", const std::string& query = "");
    void clear_requests();
    Json sign_in_demo(Hub& hub);

    devservice_test::TempDir home_;
    std::unique_ptr<Keyring> keyring_;
    std::unique_ptr<devservice_test::DevService> service_;
};

Json ok(const Json& value);
Json rejected(const std::string& kind, const std::string& message);

}  // namespace hub::auth_test
