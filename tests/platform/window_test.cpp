// Window "main" for real: the demo program with the stand-in page under Xvfb, inside
// dbus-run-session, with HOME and the XDG folders in a temporary folder.

#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "base/json_quote.hpp"
#include "platform/assets/embedded_assets.hpp"
#include "platform/webview/content_policy.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;

// Runs in the page as an async function once it reported "boot"; answers one JSON text.
constexpr std::string_view PROBE = R"JS(
const ipc = window.__HUB_IPC__;
const out = {};
const seen = new Set();
const waiters = [];
document.addEventListener("securitypolicyviolation", (e) => {
  seen.add(e.effectiveDirective);
  waiters.forEach((w) => w());
});
const violated = (prefix) => new Promise((resolve) => {
  const check = () => [...seen].some((d) => d.startsWith(prefix)) && resolve(true);
  waiters.push(check);
  check();
});
const outcome = async (cmd, args) => {
  try { return { resolved: await ipc.invoke(cmd, args) }; } catch (e) { return { rejected: e }; }
};

out.bundleRan = document.documentElement.dataset.script === "ran";
// The page's script may report before its style sheet has arrived: the load event waits for it.
if (document.readyState !== "complete")
  await new Promise((loaded) => window.addEventListener("load", loaded, { once: true }));
out.styled = getComputedStyle(document.body).backgroundColor;
out.size = [window.innerWidth, window.innerHeight];
try { window.__HUB_IPC__ = null; } catch (_) {}
out.bridgeKept = Object.isFrozen(ipc) && window.__HUB_IPC__ === ipc;

out.echo = await ipc.invoke("echo", { b: 1, a: [1, "x", null], c: { z: "é\n\"", y: false } });
out.version = await ipc.invoke("plugin:app|version", {});
out.refused = await Promise.all(
  ["plugin:dialog|open", "plugin:opener|open_url", "plugin:updater|check", "plugin:event|emit"]
    .map((cmd) => outcome(cmd, {})));
out.failed = await outcome("fail", { kind: "offline", message: "No connection" });
out.unknown = await outcome("no_such_command", {});
// A name is compared whole: NUL does not end it, at the gate or after it.
out.nulName = await outcome("echo\u0000junk", {});
out.nulGate = await outcome("plugin:app|version\u0000zzz", {});
out.badListen = await outcome("plugin:event|listen", { event: "demo://tick" });

const first = [], second = [];
let wakeSecond = () => {};
const h1 = ipc.transformCallback((v) => first.push(v));
const h2 = ipc.transformCallback((v) => { second.push(v); wakeSecond(); });
const id1 = await ipc.invoke("plugin:event|listen", { event: "demo://tick", handler: h1 });
const id2 = await ipc.invoke("plugin:event|listen", { event: "demo://tick", handler: h2 });
const secondHas = (n) => new Promise((r) => { wakeSecond = () => second.length >= n && r(); wakeSecond(); });
await ipc.invoke("tick", { n: 1 });
await secondHas(1);
await ipc.invoke("plugin:event|unlisten", { event: "demo://tick", eventId: id1 });
await ipc.invoke("tick", { n: 2 });
await secondHas(2);
out.ids = [id1, id2];
out.first = first;
out.second = second;

// Each refusal is confirmed by its violation report; what ran or applied needs no waiting.
const script = document.createElement("script");
script.textContent = "window.__inlineRan = true;";
document.head.appendChild(script);
out.inlineScriptRan = window.__inlineRan === true;
if (!out.inlineScriptRan) await violated("script-src");
const box = document.createElement("div");
box.setAttribute("style", "color: rgb(1, 2, 3)");
document.body.appendChild(box);
out.inlineStyleApplied = getComputedStyle(box).color === "rgb(1, 2, 3)";
if (!out.inlineStyleApplied) await violated("style-src");
out.foreignFetch = await fetch("data:text/plain,x").then(() => "fetched", () => "refused");
if (out.foreignFetch === "refused") await violated("connect-src");

const index = await fetch("/index.html");
out.policy = index.headers.get("content-security-policy");
out.indexType = index.headers.get("content-type");
const indexText = await index.text();
out.unknownPathIsIndex = (await (await fetch("/no/such/page")).text()) === indexText;
out.scriptType = (await fetch("/assets/placeholder.js")).headers.get("content-type");
return JSON.stringify(out);
)JS";

// The text of a JSON string literal.
std::string string_value(const std::string& json) {
    // Parsing the outer literal with a throwaway JavaScriptCore context undoes its escaping, so
    // the probe's JSON.stringify text comes back as written.
    JSCContext* ctx = jsc_context_new();
    JSCValue* v = jsc_value_new_from_json(ctx, json.c_str());
    std::string out;
    // Malformed JSON or a non-string value leaves out empty, which then fails the comparison with
    // the expected text.
    if (v && jsc_value_is_string(v)) {
        // The returned C string is newly allocated and owned by the caller, hence g_free.
        char* s = jsc_value_to_string(v);
        out = s;
        g_free(s);
    }
    // Both the value and the context are released with g_object_unref; v is checked first because
    // it may be null.
    if (v) g_object_unref(v);
    g_object_unref(ctx);
    return out;
}

TEST_F(Window, PlaceholderPageInvokesReceivesEventsAndKeepsItsPolicy) {
    const auto probe = temp.path() / "probe.js";
    std::ofstream(probe) << PROBE;
    auto demo = start_in_window(HUB_WEBVIEW_DEMO, {"--probe", probe.string()});
    // A "PROBE-ERROR" line also matches this prefix, which the starts_with check below tells
    // apart.
    auto line = demo->wait_for_line("PROBE");
    ASSERT_TRUE(line) << program_stderr();
    ASSERT_TRUE(line->starts_with("PROBE ")) << *line << "\n" << program_stderr();
    // The demo closes its window after printing the result, so exit code 0 is expected.
    EXPECT_EQ(demo->wait(), 0) << program_stderr();

    const auto& table = assets::placeholder_assets();
    // The served Content-Security-Policy header must equal the production policy with the hashes
    // of the asset table's page scripts added as script sources.
    const auto policy = with_script_sources(PRODUCTION_POLICY, table.every_page_hashes);
    // Each handler receives {"event":..., "id":<listener id>, "payload":...}; appending "1," gives
    // the first listener's single event and "2," the second listener's two.
    const std::string tick = R"~({"event":"demo://tick","id":)~";
    const std::string expected =
        R"~({"bundleRan":true,"styled":"rgb(21, 22, 26)","size":[1040,720],"bridgeKept":true,)~"
        R"~("echo":{"b":1,"a":[1,"x",null],"c":{"z":"é\n\"","y":false}},"version":"0.1.11",)~"
        R"~("refused":[{"rejected":"Command plugin:dialog|open not allowed by ACL"},)~"
        R"~({"rejected":"Command plugin:opener|open_url not allowed by ACL"},)~"
        R"~({"rejected":"Command plugin:updater|check not allowed by ACL"},)~"
        R"~({"rejected":"Command plugin:event|emit not allowed by ACL"}],)~"
        R"~("failed":{"rejected":{"kind":"offline","message":"No connection"}},)~"
        R"~("unknown":{"rejected":"Command no_such_command not found"},)~"
        R"~("nulName":{"rejected":"Command echo\u0000junk not found"},)~"
        R"~("nulGate":{"rejected":"Command plugin:app|version\u0000zzz not allowed by ACL"},)~"
        R"~("badListen":{"rejected":"invalid args `handler` for command `listen`: command listen missing required key handler"},)~"
        R"~("ids":[1,2],)~"
        R"~("first":[)~" +
        tick +
        R"~(1,"payload":{"n":1}}],)~"
        R"~("second":[)~" +
        tick + R"~(2,"payload":{"n":1}},)~" + tick +
        R"~(2,"payload":{"n":2}}],)~"
        R"~("inlineScriptRan":false,"inlineStyleApplied":false,"foreignFetch":"refused",)~"
        R"~("policy":)~" +
        hub::json_string(policy) +
        R"~(,"indexType":"text/html","unknownPathIsIndex":true,)~"
        R"~("scriptType":"text/javascript"})~";
    // substr(6) drops "PROBE "; what follows is a JSON string literal holding the probe's own JSON
    // text.
    EXPECT_EQ(string_value(line->substr(6)), expected);
}

TEST_F(Window, SecondLaunchHandsOverAndEndsWithZero) {
    // --ready-line makes the first instance print READY once the page reports boot, and
    // --quit-on-second-launch makes it close after handing over.
    auto first = start_in_window(HUB_WEBVIEW_DEMO, {"--ready-line", "--quit-on-second-launch"});
    ASSERT_TRUE(first->wait_for_line("READY")) << program_stderr();

    // xdotool finds the window by its exact title and prints its geometry, checking that the
    // window really opened at 1040 by 720.
    ChildProcess search({{"xdotool", "search", "--name", "^ZORVA Hub$", "getwindowgeometry"},
                         window_env(),
                         temp.path() / "xdotool.err",
                         {}});
    EXPECT_EQ(search.wait(), 0) << read_file(temp.path() / "xdotool.err");
    EXPECT_TRUE(search.wait_for_line("  Geometry: 1040x720"))
        << ::testing::PrintToString(search.lines());

    // The later launch has neither a display nor a session bus: it must not need either.
    auto env = base_env();
    // Only base_env: no DISPLAY and no session bus. The fourth field sets the working directory
    // the first instance must report.
    ChildProcess second(
        {{HUB_WEBVIEW_DEMO, "--second", "two words"}, env, stderr_file(), temp.path() / "work"});
    // Finding an instance already running, the later launch exits 0 and prints no lines.
    EXPECT_EQ(second.wait(), 0) << program_stderr();
    EXPECT_TRUE(second.lines().empty());

    auto handed = first->wait_for_line("SECOND-LAUNCH");
    ASSERT_TRUE(handed) << program_stderr();
    // "(main)" shows the hand-over callback ran on the first instance's main thread; the arguments
    // exclude the program name and the path is the second launch's working directory.
    EXPECT_EQ(*handed,
              "SECOND-LAUNCH(main) --second two words | " + (temp.path() / "work").string());
    // Having closed its window on the hand-over, the first instance ends with 0.
    EXPECT_EQ(first->wait(), 0) << program_stderr();
}

// The page's load is the longest step of start-up, so it starts before the setup hook runs: the
// web process already exists when the hook is called. The page still invokes nothing before the
// hook has returned.
TEST_F(Window, PageStartsLoadingBeforeTheSetupHookWhichPrecedesEveryCommand) {
    auto demo = start_in_window(HUB_WEBVIEW_DEMO,
                                {"--report-setup", "--ready-line", "--quit-on-second-launch"});
    auto setup = demo->wait_for_line("SETUP");
    ASSERT_TRUE(setup) << program_stderr();
    // The kernel keeps a process name to 15 characters, so the web process appears in /proc as
    // "WebKitWebProces"; the leading space comes from child_process_names.
    EXPECT_NE(setup->find(" WebKitWebProces"), std::string::npos) << *setup;
    ASSERT_TRUE(demo->wait_for_line("READY")) << program_stderr();
    // Other programs of the session (the accessibility bus) may write to the same output.
    const auto lines = demo->lines();
    // Index of the first line with the prefix, or lines.size() when none has it.
    const auto first = [&](std::string_view prefix) {
        return std::ranges::find_if(lines,
                                    [&](const std::string& l) { return l.starts_with(prefix); }) -
               lines.begin();
    };
    // READY is printed when the page's first ui_log command arrives, so SETUP before it shows the
    // hook ran before any command.
    EXPECT_LT(first("SETUP"), first("READY")) << ::testing::PrintToString(lines);

    // A bare later launch makes the first instance, started with --quit-on-second-launch, close so
    // both can end with 0.
    ChildProcess second({{HUB_WEBVIEW_DEMO}, base_env(), stderr_file(), {}});
    EXPECT_EQ(second.wait(), 0) << program_stderr();
    EXPECT_EQ(demo->wait(), 0) << program_stderr();
}

TEST_F(Window, FailingSetupHookEndsWith101) {
    auto demo = start_in_window(HUB_WEBVIEW_DEMO, {"--fail-setup"});
    // The failing hook makes run() fail, and the demo maps that to exit code 101.
    EXPECT_EQ(demo->wait(), 101);
    // The app layer prefixes the hook's own message with "error encountered during setup hook: ".
    EXPECT_NE(
        program_stderr().find(
            "Failed to setup app: error encountered during setup hook: the demo was told to fail"),
        std::string::npos)
        << program_stderr();
}

}  // namespace
}  // namespace hub::platform
