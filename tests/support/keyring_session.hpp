#pragma once
// The secret-store harness: a private D-Bus session with gnome-keyring, unlocked with a given
// password, its keyring under the given home folder. Start programs with bus_address() as
// DBUS_SESSION_BUS_ADDRESS; the session ends with this object.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace hub::testing {

class KeyringSession {
public:
    KeyringSession(const std::filesystem::path& home, const std::string& password);
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;
    const std::string& bus_address() const { return address_; }

private:
    pid_t session_pid_ = -1;
    pid_t holder_pid_ = -1;
    std::string address_;
};

}  // namespace hub::testing
