// One answer per invocation, delivered on the thread that runs the main loop.

#include "platform/webview/invoke_reply.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace hub::platform {
namespace {

// `thread` records where the callback ran, so the tests can check delivery on the main thread.
struct Answer {
    bool ok;
    std::string json;
    std::thread::id thread;
};

class InvokeReplyTest : public ::testing::Test {
  protected:
    // The callback appends without a lock; the tests rely on every answer arriving on the main
    // thread.
    InvokeReply make(std::string command = "cmd") {
        return InvokeReply(std::move(command), [this](bool ok, std::string json) {
            answers.push_back({ok, std::move(json), std::this_thread::get_id()});
        });
    }
    // Turns the main loop until `count` answers arrived.
    void wait_for(std::size_t count) {
        while (answers.size() < count) g_main_context_iteration(nullptr, TRUE);
    }
    std::vector<Answer> answers;
};

TEST_F(InvokeReplyTest, FirstAnswerWinsAcrossCopies) {
    auto reply = make();
    // Copies share one answered state: the first resolve returns true, and every later resolve or
    // reject, on either copy, returns false.
    auto copy = reply;
    EXPECT_TRUE(copy.resolve(R"({"a":1})"));
    EXPECT_FALSE(reply.reject(R"("late")"));
    EXPECT_FALSE(copy.resolve("2"));
    wait_for(1);
    // Draining without blocking shows that no second answer was queued.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].json, R"({"a":1})");
}

TEST_F(InvokeReplyTest, RejectionCarriesTheValueAsGiven) {
    make().reject(R"({"kind":"offline","message":"No connection"})");
    wait_for(1);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].json, R"({"kind":"offline","message":"No connection"})");
}

TEST_F(InvokeReplyTest, DroppedUnansweredRejectsWithAJsonString) {
    { auto reply = make("download_product"); }
    wait_for(1);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].json, R"("Command download_product ended without an answer")");
}

TEST_F(InvokeReplyTest, AnswersFromOtherThreadsArriveOnTheMainThread) {
    const auto main_thread = std::this_thread::get_id();
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        // Each reply is made on the main thread but answered on a worker.
        workers.emplace_back([reply = make(), i] { reply.resolve(std::to_string(i)); });
    }
    // The reply dropped on a worker also yields an answer, hence 9 answers in all and 8
    // resolutions.
    workers.emplace_back([reply = make()] {});  // dropped on a worker
    for (auto& w : workers) w.join();
    wait_for(9);
    for (const auto& a : answers) EXPECT_EQ(a.thread, main_thread);
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return a.ok; }),
              8);
}

TEST_F(InvokeReplyTest, AnswerWaitsForTheMainLoopEvenOnTheMainThread) {
    // Resolving never calls the callback directly; the answer is queued to the main loop.
    make().resolve("null");
    EXPECT_TRUE(answers.empty());
    wait_for(1);
}

}  // namespace
}  // namespace hub::platform
