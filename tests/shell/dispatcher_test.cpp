// The dispatcher as the front end meets it, through the headless driver: name matching, every
// argument refusal, ui_log's lines, and payload keys that no parameter names.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "support/hub_invoke_runner.hpp"
#include "support/isolated_env.hpp"
#include "support/temp_dir.hpp"

namespace hub::shell {
namespace {

using hub::testing::request;
using hub::testing::run_hub_invoke;

// Each run gets only the environment that isolated_environment builds from its own temp folder.
hub::testing::ChildOptions isolated(const hub::testing::TempDir& dir) {
    hub::testing::ChildOptions options;
    options.env = hub::testing::isolated_environment(dir.path());
    return options;
}

struct RefusalCase : hub::testing::NamedCase {
    std::string line;
    std::string answer;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Each case sends a single request line. The child must exit 0 even while refusing, answer(1) is
// the reply to that line, and no "[ui/" text may reach stderr.
TEST_P(Refusals, AreAnsweredWithThePlainText) {
    hub::testing::TempDir dir;
    auto run = run_hub_invoke({GetParam().line}, isolated(dir));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.answer(1), GetParam().answer);
    EXPECT_EQ(run.err.find("[ui/"), std::string::npos) << "a refused ui_log must write nothing";
}

// Names must match exactly: capitals and spaces stay in the refusal, so " ui_log" shows two spaces
// after "Command". Argument refusals name the key that failed and the JSON type found there, as
// integer, floating point or boolean with the value, and as null, sequence or map without one. A
// bytes payload sent in place of args is refused at level.
INSTANTIATE_TEST_SUITE_P(
    Texts, Refusals,
    ::testing::Values(
        RefusalCase{"name in capitals", request("UI_LOG"), R"(reject "Command UI_LOG not found")"},
        RefusalCase{"leading space", request(" ui_log"), R"(reject "Command  ui_log not found")"},
        RefusalCase{"trailing space", request("ui_log "), R"(reject "Command ui_log  not found")"},
        RefusalCase{"unknown name", request("sign_in2"), R"(reject "Command sign_in2 not found")"},
        RefusalCase{"empty name", request(""), R"(reject "Command  not found")"},
        RefusalCase{
            "no level", request("ui_log", "{}"),
            R"(reject "invalid args `level` for command `ui_log`: command ui_log missing required key level")"},
        RefusalCase{
            "no message", request("ui_log", R"({"level":"boot"})"),
            R"(reject "invalid args `message` for command `ui_log`: command ui_log missing required key message")"},
        RefusalCase{
            "numeric level", request("ui_log", R"({"level":5,"message":"m"})"),
            R"(reject "invalid args `level` for command `ui_log`: invalid type: integer `5`, expected a string")"},
        RefusalCase{
            "null message", request("ui_log", R"({"level":"boot","message":null})"),
            R"(reject "invalid args `message` for command `ui_log`: invalid type: null, expected a string")"},
        RefusalCase{
            "sequence level", request("ui_log", R"({"level":["a"],"message":"m"})"),
            R"(reject "invalid args `level` for command `ui_log`: invalid type: sequence, expected a string")"},
        RefusalCase{
            "map level", request("ui_log", R"({"level":{},"message":"m"})"),
            R"(reject "invalid args `level` for command `ui_log`: invalid type: map, expected a string")"},
        RefusalCase{
            "boolean level", request("ui_log", R"({"level":true,"message":"m"})"),
            R"(reject "invalid args `level` for command `ui_log`: invalid type: boolean `true`, expected a string")"},
        RefusalCase{
            "fractional level", request("ui_log", R"({"level":1.5,"message":"m"})"),
            R"(reject "invalid args `level` for command `ui_log`: invalid type: floating point `1.5`, expected a string")"},
        RefusalCase{
            "bytes instead of text", R"({"cmd":"ui_log","bytes":"AAEC"})",
            R"(reject "invalid args `level` for command `ui_log`: command ui_log expected a value for key level but the IPC call used a bytes payload")"}),
    hub::testing::case_name);

// Four calls in one run each answer "ok null" and print one line in call order. auth, alive and
// app match no parameter and are ignored. An empty level and message still print "[ui/] " with its
// trailing space, and an embedded newline is written as it is, so one call spans two stderr lines.
TEST(UiLog, WritesOneLinePerCallInOrderAndIgnoresExtraKeys) {
    hub::testing::TempDir dir;
    auto run = run_hub_invoke(
        {request("ui_log", R"({"level":"boot","message":"script running, react 19.2.8"})"),
         request("ui_log",
                 R"({"level":"boot","message":"render called","auth":1,"alive":false,"app":{}})"),
         request("ui_log", R"({"level":"","message":""})"),
         request("ui_log", R"({"level":"error","message":"two\nlines é"})")},
        isolated(dir));
    ASSERT_EQ(run.exit_code, 0);
    for (long id = 1; id <= 4; ++id) EXPECT_EQ(run.answer(id), "ok null");
    EXPECT_NE(
        run.err.find("[ui/boot] script running, react 19.2.8\n[ui/boot] render called\n[ui/] \n"
                     "[ui/error] two\nlines é\n"),
        std::string::npos)
        << run.err;
}

TEST(Driver, RefusesMalformedRequestLinesAndStillAnswersTheRest) {
    hub::testing::TempDir dir;
    // Answers follow line positions. "not json" is refused with the reader's complaint after a
    // fixed prefix, and only that prefix is checked. A line without "cmd" is refused for it, and
    // the third line is still answered.
    auto run = run_hub_invoke(
        {"not json", R"({"args":{}})", request("ui_log", R"({"level":"a","message":"b"})")},
        isolated(dir));
    ASSERT_EQ(run.exit_code, 0);
    // rfind with start position 0 returns 0 only when the answer begins with the prefix.
    EXPECT_EQ(run.answer(1).rfind("reject \"invalid request line: ", 0), 0u) << run.answer(1);
    EXPECT_EQ(run.answer(2), R"(reject "invalid request line: \"cmd\" must be a string")");
    EXPECT_EQ(run.answer(3), "ok null");
}

}  // namespace
}  // namespace hub::shell
