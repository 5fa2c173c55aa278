#include "support/keyring_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace hub::testing {

namespace fs = std::filesystem;

KeyringSession::KeyringSession(const fs::path& home, const std::string& password) {
    fs::create_directories(home / ".cache");
    const fs::path address_file = home / "bus-address";
    const fs::path pid_file = home / "bus-holder-pid";
    fs::remove(address_file);
    const std::string script =
        "printf %s \"$KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "
        "echo $$ > \"$HOLDER_PID_FILE\"; echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$BUS_FILE.tmp\"; "
        "mv \"$BUS_FILE.tmp\" \"$BUS_FILE\"; exec sleep 600";
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    session_pid_ = spawn_process({"dbus-run-session", "--", "sh", "-c", script},
                         environment_with({{"HOME", home.string()},
                                            {"KEYRING_PASSWORD", password},
                                            {"HOLDER_PID_FILE", pid_file.string()},
                                            {"BUS_FILE", address_file.string()},
                                            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}),
                         null_fd, null_fd, null_fd);
    close(null_fd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(address_file)) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("keyring session did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    address_ = read_file(address_file);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
    holder_pid_ = std::stoi(read_file(pid_file));
}

KeyringSession::~KeyringSession() {
    // Ending the session's child ends the bus, and the keyring daemon with it.
    if (holder_pid_ > 0) kill(holder_pid_, SIGTERM);
    if (session_pid_ > 0) wait_for_exit(session_pid_);
}

}  // namespace hub::testing
