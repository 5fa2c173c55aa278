/*
 * Starts a private D-Bus session through dbus-run-session, whose inner shell writes its own pid
 * and the bus address to files under home and then sleeps, keeping the bus up. Construction waits
 * for the address file and reads both files; destruction signals that shell and waits for
 * dbus-run-session to exit. The password constructor first unlocks gnome-keyring-daemon inside the
 * session, while the other passes a bus configuration that lists no service folders.
 */
#include "support/keyring_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/child_process.hpp"
#include "support/patience.hpp"
#include "support/temp_dir.hpp"

namespace hub::testing {

namespace fs = std::filesystem;

namespace {

// A session bus that activates no services: only what a test starts on it is there.
constexpr const char* BUS_WITHOUT_SERVICES = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

KeyringSession::KeyringSession(const fs::path& home, const std::string& password) {
    // The password reaches the daemon through an environment variable and printf, never through
    // the script text, so quotes in it cannot break the shell command.
    start(home, {},
          "printf %s \"$KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets "
          ">/dev/null 2>&1; ",
          password);
}

KeyringSession::KeyringSession(const fs::path& home, NoSecretService) {
    fs::create_directories(home);
    const fs::path config = home / "bus-without-services.conf";
    write_file(config, BUS_WITHOUT_SERVICES);
    start(home, {"--config-file=" + config.string()}, "", "");
}

void KeyringSession::start(const fs::path& home, const std::vector<std::string>& bus_options,
                           const std::string& prelude, const std::string& password) {
    fs::create_directories(home / ".cache");
    const fs::path address_file = home / "bus-address";
    const fs::path pid_file = home / "bus-holder-pid";
    // A leftover address file from an earlier session in the same home would end the wait at once
    // with a stale address.
    fs::remove(address_file);
    // The pid file is written before the address, and the address goes to a temporary name first
    // and is then renamed, so once the address file exists both files are complete; exec keeps the
    // recorded pid as the sleeper's.
    const std::string script =
        prelude +
        "echo $$ > \"$HOLDER_PID_FILE\"; echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$BUS_FILE.tmp\"; "
        "mv \"$BUS_FILE.tmp\" \"$BUS_FILE\"; exec sleep 600";
    std::vector<std::string> command = {"dbus-run-session"};
    command.insert(command.end(), bus_options.begin(), bus_options.end());
    command.insert(command.end(), {"--", "sh", "-c", script});
    // All three standard streams of the session point at /dev/null; this process closes its own
    // descriptor right after the spawn.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    session_pid_ = spawn_process(command,
                                 environment_with({{"HOME", home.string()},
                                                   {"KEYRING_PASSWORD", password},
                                                   {"HOLDER_PID_FILE", pid_file.string()},
                                                   {"BUS_FILE", address_file.string()},
                                                   {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}),
                                 null_fd, null_fd, null_fd);
    close(null_fd);
    // Looks every 10 ms, giving up only after PATIENCE.
    if (!eventually([&] { return fs::exists(address_file); }, std::chrono::milliseconds(10)))
        throw std::runtime_error("keyring session did not start");
    // echo ends the address with a newline, stripped below.
    address_ = read_file(address_file);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
    // stoi throws if the pid file is empty or holds no number.
    holder_pid_ = std::stoi(read_file(pid_file));
}

KeyringSession::~KeyringSession() {
    // Ending the session's child ends the bus, and the keyring daemon with it.
    if (holder_pid_ > 0) kill(holder_pid_, SIGTERM);
    // Reaps dbus-run-session, which ends once the signalled shell has ended.
    if (session_pid_ > 0) wait_for_exit(session_pid_);
}

}  // namespace hub::testing
