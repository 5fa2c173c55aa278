#include "install/install_lock.hpp"

#include <exception>
#include <string>

namespace hub::install {

InstallLock INSTALL_LOCK;

InstallLock::Held::Held(InstallLock& lock, std::unique_lock<std::mutex> guard)
    : lock_(&lock), guard_(std::move(guard)), exceptions_(std::uncaught_exceptions()) {}

InstallLock::Held::~Held() {
    if (guard_.owns_lock() && std::uncaught_exceptions() > exceptions_) lock_->poisoned_ = true;
}

Result<InstallLock::Held> InstallLock::acquire() {
    std::unique_lock<std::mutex> guard(mutex_);
    if (poisoned_) return std::unexpected(internal_error(std::string(POISONED_LOCK)));
    return Held(*this, std::move(guard));
}

bool InstallLock::poisoned() {
    std::lock_guard<std::mutex> guard(mutex_);
    return poisoned_;
}

}  // namespace hub::install
