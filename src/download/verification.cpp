/*
 * Runs the staged-package check and the installed-factory-library lookup on the blocking pool, so
 * the awaiting coroutine is never blocked by file or signature work.
 */
#include "download/verification.hpp"

#include "install/install_tasks.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::download {

asio::awaitable<Result<package_checks::AuthenticodeSigner>> verify_staged(
    runtime::BlockingPool& blocking, const std::filesystem::path& staged, const std::string& slug,
    const std::string& version, bool factory) {
    // The lambda captures the arguments by reference, so they must stay valid until run_blocking
    // completes. The co_await here keeps this frame suspended until then.
    co_return co_await runtime::run_blocking(blocking, [&] {
        return install::verify_staged_download_task(staged, slug, version, factory);
    });
}

asio::awaitable<Result<std::optional<records::Installed>>> installed_factory_library(
    platform::AppServices& app, runtime::BlockingPool& blocking, const std::string& product_slug) {
    co_return co_await runtime::run_blocking(
        blocking, [&] { return install::factory_library_task(app, product_slug); });
}

}  // namespace hub::download
