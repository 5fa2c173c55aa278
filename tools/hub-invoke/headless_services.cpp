/*
 * Provides the application's platform services for a headless driver, where anything meant for a
 * window or the desktop becomes one JSON line written through the shared LineWriter. emit wraps
 * the event name and its payload into one object, open_url and reveal report the address or path
 * they were given, the folder picker returns the path preset from the command line, and
 * end_process flushes and exits at once.
 */
#include "headless_services.hpp"

#include <cstdio>
#include <cstdlib>

#include "records/json_writer.hpp"

namespace hub::invoke {

namespace {
std::string one_key_line(std::string_view key, std::string_view text) {
    std::string line;
    records::JsonWriter w(line);
    w.begin_object();
    w.key(key);
    w.string(text);
    w.end_object();
    return line;
}
}  // namespace

void HeadlessServices::emit(std::string_view event, std::string payload_json) {
    std::string line;
    records::JsonWriter w(line);
    w.begin_object();
    w.key("event");
    w.string(event);
    w.key("payload");
    // The payload is inserted unchanged as raw JSON, so it must already be one valid JSON value.
    w.raw(payload_json);
    w.end_object();
    out_.write(line);
}

std::optional<std::filesystem::path> HeadlessServices::pick_folder(std::string_view) {
    // Every title gets the same answer, and it is nullopt when no path was given.
    return pick_;
}

std::expected<void, platform::PlatformError> HeadlessServices::open_url(std::string_view url) {
    out_.write(one_key_line("opened", url));
    return {};
}

void HeadlessServices::end_process(int exit_code) {
    // _Exit runs no destructors or atexit handlers, so the stdio buffers are flushed by hand
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exit_code);
}

std::expected<void, platform::PlatformError> HeadlessServices::reveal(
    const std::filesystem::path& path) {
    out_.write(one_key_line("revealed", path.native()));
    return {};
}

}  // namespace hub::invoke
