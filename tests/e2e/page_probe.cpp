#include "page_probe.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "support/patience.hpp"

namespace hub::e2e {

PageProbe::PageProbe(std::filesystem::path fifo) : fifo_(std::move(fifo)) {
    if (::mkfifo(fifo_.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed: " + fifo_.string());
    // A program that ends early must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

PageProbe::~PageProbe() {
    if (fd_ >= 0) ::close(fd_);
}

bool PageProbe::connect(hub::testing::ChildProcess& app) {
    app_ = &app;
    // A write end opened without blocking fails with ENXIO until the program opens its end,
    // which it does once the window is up and the page has rendered.
    hub::testing::eventually(
        [&] {
            fd_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd_ >= 0 || errno != ENXIO;
        },
        std::chrono::milliseconds(50));
    if (fd_ < 0) return false;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

StepResult PageProbe::run(const std::string& body) {
    if (fd_ < 0) return {false, nullptr, "the probe is not connected"};
    const std::string line = Json(body).dump() + "\n";
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return {false, nullptr, "the program stopped reading steps"};
    const std::string prefix = "PROBE " + std::to_string(++steps_) + " ";
    auto answer = app_->wait_for_line(prefix);
    if (!answer) return {false, nullptr, "the program ended before answering"};
    const std::string rest = answer->substr(prefix.size());
    if (rest.starts_with("ok ")) return {true, Json::parse(rest.substr(3), nullptr, false), ""};
    const Json message = Json::parse(rest.substr(rest.find(' ') + 1), nullptr, false);
    return {false, nullptr, message.is_string() ? message.get<std::string>() : rest};
}

}  // namespace hub::e2e
