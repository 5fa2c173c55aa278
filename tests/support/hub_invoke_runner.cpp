/*
 * Runs the hub-invoke driver as a child process with the request lines on its standard input, then
 * keeps each line of its standard output. Answers are found by the exact text prefix {"id":N, so
 * lookups depend on the driver writing id first and with no spaces. member_text slices raw JSON
 * instead of parsing it, so numbers and escapes stay as the driver wrote them.
 */
#include "support/hub_invoke_runner.hpp"

#include <sstream>

#include "records/json_writer.hpp"

namespace hub::testing {

namespace {
// The JSON text of a member's value, taken from the line itself so it stays byte for byte.
std::string member_text(const std::string& line, std::string_view key) {
    const std::string marker = "\"" + std::string(key) + "\":";
    auto at = line.find(marker);
    if (at == std::string::npos) return {};
    // Takes everything after the marker except the line's last character, the closing brace, so
    // the key must be the line's final member: {"id":1,"ok":{"a":2}} gives {"a":2}.
    return line.substr(at + marker.size(), line.size() - (at + marker.size()) - 1);
}
}  // namespace

std::string InvokeRun::answer(long id) const {
    const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
    for (const auto& line : lines) {
        // A reverse find at position 0 is a starts-with test; the trailing comma keeps id 1 from
        // matching a line of id 12.
        if (line.rfind(prefix, 0) != 0) continue;
        // Any answer that does not start with "ok" is read as a reject, and a line with neither
        // key gives "reject " with empty text.
        if (line.compare(prefix.size(), 5, "\"ok\":") == 0) return "ok " + member_text(line, "ok");
        return "reject " + member_text(line, "reject");
    }
    return {};
}

std::vector<std::string> InvokeRun::other_lines() const {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.rfind("{\"id\":", 0) != 0) out.push_back(line);
    return out;
}

std::string request(std::string_view command, std::string_view args_json) {
    std::string line = "{\"cmd\":";
    hub::append_json_string(line, command);
    line += ",\"args\":" + std::string(args_json) + "}";
    return line;
}

InvokeRun run_hub_invoke(const std::vector<std::string>& request_lines, ChildOptions options) {
    // options is taken by value, so adding the requests to its input leaves the caller's copy
    // untouched; each request ends with its own newline.
    for (const auto& l : request_lines) options.input += l + "\n";
    auto child = run_child(HUB_INVOKE_EXE, options);
    InvokeRun run;
    run.exit_code = child.exit_code;
    run.err = std::move(child.err);
    std::istringstream in(child.out);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

}  // namespace hub::testing
