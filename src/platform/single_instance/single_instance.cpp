/*
 * Makes the program run once per user: the first launch takes an exclusive flock on a lock file in
 * the instance folder, binds a Unix socket beside it and serves hand-overs on its own thread. A
 * later launch finds the lock held, connects, sends its encoded arguments and working directory
 * and stops on a one-byte acknowledgement. The running instance checks the peer's user, decodes
 * the message, acknowledges it and posts the callback to the main thread. InstanceGuard owns the
 * Listener; destroying it stops the thread, removes the socket and releases the lock last.
 */
#include "platform/single_instance/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "base/try.hpp"
#include "platform/main_loop/main_thread.hpp"
#include "platform/single_instance/handover.hpp"
#include "platform/single_instance/instance_folder.hpp"

namespace hub::platform {

namespace {

// A hand-over longer than 1 MiB is dropped unread.
constexpr std::size_t MAX_HANDOVER_BYTES = 1 << 20;
// A running instance may hold the lock a moment before its socket listens.
constexpr int CONNECT_ATTEMPTS = 40;
// Forty attempts with a 50 ms pause wait about two seconds for a holder of the lock to start
// listening.
constexpr auto CONNECT_PAUSE = std::chrono::milliseconds(50);
// Five seconds per send or receive on both ends, so a stalled peer cannot hold either side
// forever.
constexpr timeval IO_TIMEOUT{5, 0};

// A movable owner of one descriptor; moving leaves the source at -1, and assigning closes the old
// descriptor first.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        reset(std::exchange(o.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

PlatformError system_error(std::string what) {
    return PlatformError{std::move(what) + ": " + std::strerror(errno)};
}

// The path must fit in sun_path with its terminating NUL, so a path exactly that long is refused
// too; the copy includes the NUL.
std::expected<sockaddr_un, PlatformError> socket_address(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const auto& text = path.native();
    if (text.size() >= sizeof addr.sun_path)
        return std::unexpected(PlatformError{"the instance socket path is too long: " + text});
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return addr;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer fail with EPIPE instead of raising SIGPIPE; a zero-byte
        // send counts as failure.
        auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until the peer shuts down its side; a receive error, including a timeout, or more than
// `limit` bytes gives nothing.
std::optional<std::string> read_to_end(int fd, std::size_t limit) {
    std::string out;
    char buf[4096];
    for (;;) {
        auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > limit) return std::nullopt;
    }
}

bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the connecting process's credentials; only a peer with this process's
    // effective user is served.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

std::string current_directory() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    // An unreadable working directory is sent as an empty string.
    return ec ? std::string() : cwd.string();
}

enum class Connect { HandedOver, NotListening, Failed };

Connect hand_over(const sockaddr_un& addr, const std::string& message) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return Connect::Failed;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return (errno == ENOENT || errno == ECONNREFUSED) ? Connect::NotListening : Connect::Failed;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &IO_TIMEOUT, sizeof IO_TIMEOUT);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &IO_TIMEOUT, sizeof IO_TIMEOUT);
    // Shutting down the write side gives the listener end of file, which ends its read_to_end.
    if (!write_all(fd.get(), message) || ::shutdown(fd.get(), SHUT_WR) != 0) return Connect::Failed;
    char ack = 0;
    // Only the byte '1', sent after a successful decode, counts as handed over.
    return ::recv(fd.get(), &ack, 1, 0) == 1 && ack == '1' ? Connect::HandedOver : Connect::Failed;
}

}  // namespace

// The running instance's end: the lock, the listening socket and the thread that accepts on it.
struct InstanceGuard::Listener {
    // Declared first, so it is destroyed after every other member, after the socket file is
    // already gone.
    Fd lock;
    Fd socket;
    Fd stop_read, stop_write;
    std::filesystem::path socket_path;
    std::shared_ptr<SecondLaunchCallback> callback;
    std::thread thread;

    ~Listener() {
        // A listener that failed before its thread started has nothing to stop.
        if (thread.joinable()) {
            // One byte on the stop pipe wakes the poll in serve, which then returns; the cast
            // discards write's result.
            char stop = 1;
            (void)!::write(stop_write.get(), &stop, 1);
            thread.join();
        }
        socket.reset();
        std::error_code ec;
        // Removing the file lets the next first instance bind without relying on its own unlink.
        std::filesystem::remove(socket_path, ec);
        // The lock goes last, once nothing of this instance is left to reach.
    }

    void serve() {
        for (;;) {
            pollfd fds[2] = {{socket.get(), POLLIN, 0}, {stop_read.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // A stop request wins over a waiting connection.
            if (fds[1].revents) return;
            // Connections are served one at a time on this thread.
            if (fds[0].revents & POLLIN) accept_one();
        }
    }

    void accept_one() {
        Fd peer(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // Connections from other users are closed without a reply; the timeouts bound how long one
        // peer can hold the thread.
        if (!peer || !same_user(peer.get())) return;
        ::setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &IO_TIMEOUT, sizeof IO_TIMEOUT);
        ::setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &IO_TIMEOUT, sizeof IO_TIMEOUT);
        auto bytes = read_to_end(peer.get(), MAX_HANDOVER_BYTES);
        if (!bytes) return;
        auto launch = decode_handover(*bytes);
        if (!launch) return;
        // The acknowledgement goes before the callback runs, so the later launch can exit without
        // waiting for it.
        write_all(peer.get(), "1");
        // The lambda holds its own share of the callback, so a post still pending when the
        // Listener is destroyed can still run it.
        post_to_main_thread(
            [cb = callback, launch = std::move(*launch)]() mutable { (*cb)(std::move(launch)); });
    }
};

// The Listener stays on the heap, so the raw pointer held by its thread stays valid when the guard
// is moved.
InstanceGuard::InstanceGuard(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}
InstanceGuard::InstanceGuard(InstanceGuard&&) noexcept = default;
InstanceGuard& InstanceGuard::operator=(InstanceGuard&&) noexcept = default;
InstanceGuard::~InstanceGuard() = default;

namespace {

// Runs only while holding the lock. On any failure the partly built listener is destroyed, which
// removes the socket file and releases the lock.
std::expected<std::unique_ptr<InstanceGuard::Listener>, PlatformError> listen_as_first(
    Fd lock, const std::filesystem::path& path, const sockaddr_un& addr,
    SecondLaunchCallback on_second_launch) {
    auto listener = std::make_unique<InstanceGuard::Listener>();
    listener->lock = std::move(lock);
    listener->socket_path = path;
    listener->callback = std::make_shared<SecondLaunchCallback>(std::move(on_second_launch));
    // Whatever socket is there belongs to an instance that ended without removing it.
    ::unlink(path.c_str());
    listener->socket = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener->socket)
        return std::unexpected(system_error("could not create the instance socket"));
    // bind creates the socket file; its mode is then narrowed to 0600 before listening.
    if (::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return std::unexpected(system_error("could not bind " + path.string()));
    ::chmod(path.c_str(), 0600);
    if (::listen(listener->socket.get(), 8) != 0)
        return std::unexpected(system_error("could not listen on " + path.string()));
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0)
        return std::unexpected(system_error("could not create a pipe"));
    listener->stop_read = Fd(stop[0]);
    listener->stop_write = Fd(stop[1]);
    // The thread is started last, once every descriptor it uses is in place.
    listener->thread = std::thread([l = listener.get()] { l->serve(); });
    return listener;
}

}  // namespace

std::expected<InstanceClaim, PlatformError> acquire_single_instance(
    std::string_view id, std::vector<std::string> args, SecondLaunchCallback on_second_launch) {
    const std::filesystem::path folder = HUB_TRY(instance_folder(id));
    const auto lock_path = folder / (std::string(id) + ".lock");
    const auto socket_path = folder / (std::string(id) + ".sock");
    const sockaddr_un addr = HUB_TRY(socket_address(socket_path));
    // The message is encoded once and reused by every attempt.
    const auto message = encode_handover({std::move(args), current_directory()});

    for (int attempt = 0; attempt < CONNECT_ATTEMPTS; ++attempt) {
        // The lock file is reopened on each attempt, so when the previous holder ends between
        // attempts, the next flock succeeds.
        Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock) return std::unexpected(system_error("could not open " + lock_path.string()));
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            auto listener = HUB_TRY(
                listen_as_first(std::move(lock), socket_path, addr, std::move(on_second_launch)));
            return InstanceGuard(std::move(listener));
        }
        // Only a lock held elsewhere leads to a hand-over; any other flock error fails at once.
        if (errno != EWOULDBLOCK)
            return std::unexpected(system_error("could not lock " + lock_path.string()));
        switch (hand_over(addr, message)) {
            case Connect::HandedOver:
                return AlreadyRunning{};
            // A listener that accepted but did not acknowledge is not retried.
            case Connect::Failed:
                return std::unexpected(
                    PlatformError{"the running instance did not take the hand-over"});
            case Connect::NotListening:
                std::this_thread::sleep_for(CONNECT_PAUSE);
                break;
        }
    }
    // Reached after every attempt found the lock held and nothing listening.
    return std::unexpected(
        PlatformError{"the running instance does not answer on " + socket_path.string()});
}

}  // namespace hub::platform
