// The single-instance guard in one process, without a window and without a D-Bus bus: a second
// claim on the same id finds the first through its lock and hands over through its socket.

#include "platform/single_instance/single_instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/single_instance/handover.hpp"
#include "platform/single_instance/instance_folder.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;

// The socket and lock files are named after this id plus ".sock" and ".lock".
constexpr std::string_view ID = "app.zorvaworks.hub";

class SingleInstance : public ::testing::Test {
  protected:
    // Saves the three variables so TearDown can restore them, as setenv changes the whole process;
    // the runtime folder is made owner-only and the bus address is unset so only the lock and
    // socket path is exercised.
    void SetUp() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS"})
            if (const char* v = std::getenv(name))
                saved_env.emplace_back(name, v);
            else
                saved_env.emplace_back(name, std::nullopt);
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_env)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    fs::path runtime() const { return temp.path() / "run"; }

    // Records each handed-over launch together with the thread that delivered it, so tests can
    // check delivery happens on the main-loop thread.
    SecondLaunchCallback record() {
        return [this](SecondLaunch l) {
            launches.push_back(std::move(l));
            callback_threads.push_back(std::this_thread::get_id());
        };
    }
    // Blocks on the default GLib main context until n launches have arrived, since handovers are
    // delivered only through it; if one never arrives this loops forever.
    void wait_for_launches(std::size_t n) {
        while (launches.size() < n) g_main_context_iteration(nullptr, TRUE);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
    hub::testing::TempDir temp;
    std::vector<SecondLaunch> launches;
    std::vector<std::thread::id> callback_threads;
};

// Both later claims must come back as AlreadyRunning, and their arguments, spaces and an empty
// string included, must reach the first instance intact along with the working directory.
TEST_F(SingleInstance, SecondLaunchHandsOverArgumentsAndFolderToTheFirst) {
    auto first = acquire_single_instance(ID, {"--first"}, record());
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(std::holds_alternative<InstanceGuard>(*first));
    EXPECT_TRUE(fs::exists(runtime() / "app.zorvaworks.hub.sock"));

    for (int launch = 0; launch < 2; ++launch) {
        // The later launch claims from another thread, as another process would, while this
        // thread is free to run the main loop.
        std::optional<std::expected<InstanceClaim, PlatformError>> second;
        // Joined before the main loop runs at all, so the claim cannot depend on the first
        // instance answering; the handover must wait until wait_for_launches runs the loop.
        std::thread([&] {
            second = acquire_single_instance(ID, {"--open", "two words", ""}, [](SecondLaunch) {});
        }).join();
        ASSERT_TRUE(*second) << (*second).error().message;
        EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(**second));
    }
    wait_for_launches(2);
    EXPECT_EQ(launches[1].args, (std::vector<std::string>{"--open", "two words", ""}));
    EXPECT_EQ(launches[0].working_directory, fs::current_path().string());
    for (auto t : callback_threads) EXPECT_EQ(t, std::this_thread::get_id());
}

// Destroying the guard at the end of the scope must remove the socket and release the id for a
// fresh claim.
TEST_F(SingleInstance, EndedInstanceLeavesTheIdFree) {
    {
        auto first = acquire_single_instance(ID, {}, record());
        ASSERT_TRUE(first && std::holds_alternative<InstanceGuard>(*first));
    }
    EXPECT_FALSE(fs::exists(runtime() / "app.zorvaworks.hub.sock"));
    auto again = acquire_single_instance(ID, {}, record());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(std::holds_alternative<InstanceGuard>(*again));
}

// A socket file bound and then closed, so it exists on disk but nobody listens; the claim must
// replace it and a later launch must still reach the new instance.
TEST_F(SingleInstance, SocketLeftByACrashedInstanceIsReplaced) {
    const auto path = runtime() / "app.zorvaworks.hub.sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // the file stays, nobody listens

    auto first = acquire_single_instance(ID, {}, record());
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(std::holds_alternative<InstanceGuard>(*first));
    std::thread([] {
        EXPECT_TRUE(
            std::holds_alternative<AlreadyRunning>(*acquire_single_instance(ID, {"x"}, {})));
    }).join();
    wait_for_launches(1);
}

// flock locks on separate open files conflict even in one process, so this lock looks like a
// running instance; with no socket answering, the claim must fail with an error rather than report
// AlreadyRunning.
TEST_F(SingleInstance, HeldLockWithoutListenerIsAnErrorNotAHandOver) {
    int lock = ::open((runtime() / "app.zorvaworks.hub.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    auto claim = acquire_single_instance(ID, {}, record());
    ::close(lock);
    ASSERT_FALSE(claim);
    EXPECT_NE(claim.error().message.find("does not answer"), std::string::npos)
        << claim.error().message;
}

// Without XDG_RUNTIME_DIR the folder is the id plus "-" and the effective uid under TMPDIR,
// created with mode 0700.
TEST_F(SingleInstance, WithoutRuntimeFolderUsesAPrivateTempFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    auto first = acquire_single_instance(ID, {}, record());
    ASSERT_TRUE(first) << first.error().message;
    const auto folder = temp.path() / ("app.zorvaworks.hub-" + std::to_string(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(folder / "app.zorvaworks.hub.sock"));
    std::thread([] {
        EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(*acquire_single_instance(ID, {}, {})));
    }).join();
    wait_for_launches(1);
}

// A folder with open permissions, and then a symlink in its place, must both make instance_folder
// fail.
TEST_F(SingleInstance, RefusesATempFolderOthersCanReach) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    const auto folder = temp.path() / ("app.zorvaworks.hub-" + std::to_string(::geteuid()));
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    EXPECT_FALSE(instance_folder(ID));
    fs::remove(folder);
    fs::create_directory_symlink(temp.path(), folder);
    EXPECT_FALSE(instance_folder(ID));
}

// Round trips cover empty arguments, empty strings, non-ASCII text and an empty working directory;
// the bad inputs are empty text, an HTTP request line and two malformed frames.
TEST(Handover, RoundTripAndRefusal) {
    const std::vector<SecondLaunch> launches = {
        {{}, "/home/u"},
        {{"--a", "two words", "", "ünï"}, "/"},
        {{"x"}, ""},
    };
    for (const auto& l : launches) {
        auto back = decode_handover(encode_handover(l));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->args, l.args);
        EXPECT_EQ(back->working_directory, l.working_directory);
    }
    for (std::string_view bad :
         {std::string_view(""), std::string_view("GET / HTTP/1.1\r\n"),
          std::string_view("hub-handover-1\0/cwd", 19), std::string_view("other\0/\0", 8)})
        EXPECT_FALSE(decode_handover(bad));
}

}  // namespace
}  // namespace hub::platform
