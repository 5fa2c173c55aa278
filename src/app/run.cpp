#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/window_icon.hpp"
#include "app/window_services.hpp"
#include "base/app_identifier.hpp"
#include "base/log.hpp"
#include "hub/build_config.hpp"
#include "platform/single_instance/single_instance.hpp"
#include "platform/threads/large_stack_thread.hpp"
#include "platform/webview/web_view_app.hpp"
#include "runtime/runtime.hpp"
#include "shell/dispatcher.hpp"
#include "shell/setup.hpp"
#if HUB_TEST_PROBE
#include "app/test_probe.hpp"
#endif

namespace hub::app {

namespace {

constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;

// The application context: the fixed window configuration and the embedded front end.
platform::WebViewConfig generate_app_context(const platform::AssetTable& front_end) {
    platform::WebViewConfig config;
    config.package_version = build::PACKAGE_VERSION;
    config.assets = &front_end;
    config.icon_rgba_16 = WINDOW_ICON_RGBA;
    return config;
}

// Builds the context on a thread with a large stack, as the framework's context does.
std::expected<platform::WebViewConfig, std::string> build_context_on_own_thread(
    const platform::AssetTable& front_end) {
    platform::WebViewConfig config;
    auto ran = platform::run_on_large_stack(CONTEXT_THREAD_STACK_BYTES,
                                            [&] { config = generate_app_context(front_end); });
    if (!ran) return std::unexpected(ran.error().message);
    return config;
}

// A forced setup failure lets tests see the fatal path; only development builds honour it.
bool setup_failure_forced() { return build::DEV_SERVICE && std::getenv("HUB_FORCE_SETUP_FAILURE"); }

class ReplyResponder : public shell::Responder {
  public:
    explicit ReplyResponder(platform::InvokeReply reply) : reply_(std::move(reply)) {}
    void resolve(std::string json) override { reply_.resolve(std::move(json)); }
    void reject(std::string json_value) override { reply_.reject(std::move(json_value)); }

  private:
    platform::InvokeReply reply_;
};

}  // namespace

int run(std::vector<std::string> args, const platform::AssetTable& front_end) {
    platform::WebViewApp* window = nullptr;
    auto claim =
        platform::acquire_single_instance(APP_IDENTIFIER, args, [&](platform::SecondLaunch) {
            if (window) window->present_main_window();
        });
    if (!claim) {
        log_line("error while running application: " + claim.error().message);
        return shell::FATAL_EXIT;
    }
    if (std::holds_alternative<platform::AlreadyRunning>(*claim)) return 0;

    auto context = build_context_on_own_thread(front_end);
    if (!context) {
        log_line(context.error());
        return shell::FATAL_EXIT;
    }

    auto created = platform::WebViewApp::create(std::move(*context));
    if (!created) {
        log_line("error while running application: " + created.error().message);
        return shell::FATAL_EXIT;
    }
    window = created->get();

    std::optional<runtime::Runtime> runtime;
    shell::SharedValues shared;
    WindowServices services(*window, build::PACKAGE_VERSION);
    std::optional<shell::Dispatcher> dispatcher;

#if HUB_TEST_PROBE
    auto probe = TestProbe::from_environment(*window);
#endif
    // The hook runs once the page has been asked for, while the web process starts (a few hundred
    // milliseconds). Started any earlier, the runtime's threads and the opening of the HTTP stack
    // competed with GTK and WebKit's own start for the dynamic loader's lock and the memory map,
    // and held the window up by 20-40 ms.
    window->on_setup([&]() -> std::expected<void, platform::PlatformError> {
        if (setup_failure_forced())
            return std::unexpected(platform::PlatformError{"forced setup failure"});
        runtime.emplace();
        dispatcher.emplace(shared, services, *runtime);
        shell::SetupOptions setup;
        setup.on_fatal = shell::exit_setup_failed;
#if HUB_TEST_PROBE
        if (probe) setup.watchdog_looked = [&probe] { probe->watchdog_looked(); };
#endif
        shell::setup_app(shared, services, *runtime, setup);
        return {};
    });
    window->on_invoke([&](std::string cmd, std::string args_json, platform::InvokeReply reply) {
#if HUB_TEST_PROBE
        if (probe) probe->observe(cmd, args_json);
#endif
        // The setup hook makes the dispatcher before the page can invoke anything.
        if (!dispatcher) {
            reply.reject(json_string("the application is still starting"));
            return;
        }
        dispatcher->dispatch_invoke({std::move(cmd), shell::payload_from_json(args_json),
                                     std::make_shared<ReplyResponder>(std::move(reply))});
    });

    if (auto ran = window->run(); !ran) {
        log_line("Failed to setup app: " + ran.error().message);
        std::_Exit(shell::FATAL_EXIT);
    }
    // The window is closed: the process ends here, abandoning any work still running.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(services.exit_code());
}

}  // namespace hub::app
