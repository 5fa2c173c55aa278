#pragma once
// The secret-store harness: a private D-Bus session with gnome-keyring, unlocked with a given
// password, its keyring under the given home folder; or a session bus with no Secret Service at
// all, as on a desktop without a keyring. Start programs with bus_address() as
// DBUS_SESSION_BUS_ADDRESS; the session ends with this object.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hub::testing {

struct NoSecretService {};

class KeyringSession {
  public:
    KeyringSession(const std::filesystem::path& home, const std::string& password);
    // A bus on which nothing offers the Secret Service and nothing can be started to offer it.
    KeyringSession(const std::filesystem::path& home, NoSecretService);
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;
    const std::string& bus_address() const { return address_; }

  private:
    void start(const std::filesystem::path& home, const std::vector<std::string>& bus_options,
               const std::string& prelude, const std::string& password);

    pid_t session_pid_ = -1;
    pid_t holder_pid_ = -1;
    std::string address_;
};

}  // namespace hub::testing
