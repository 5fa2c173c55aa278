// Arguments that come from the window as text: the dispatcher only finds the command by name;
// the command's task reads the text and refuses one it cannot read, naming the reader's fault.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "runtime/runtime.hpp"
#include "shell/dispatcher.hpp"
#include "support/desktop_stand_in.hpp"

namespace hub::shell {
namespace {

// thread records which thread settled the responder, so a case can show that the arguments were
// read off the test thread.
struct Answer {
    bool ok;
    std::string json;
    std::thread::id thread;
};

class PromiseResponder : public Responder {
  public:
    void resolve(std::string json) override {
        done.set_value({true, std::move(json), std::this_thread::get_id()});
    }
    void reject(std::string json) override {
        done.set_value({false, std::move(json), std::this_thread::get_id()});
    }
    std::promise<Answer> done;
};

Answer dispatch(std::string command, std::string args_text) {
    runtime::Runtime runtime(1, 1);
    SharedValues shared;
    hub::testing::DesktopStandIn desktop;
    Dispatcher dispatcher(shared, desktop, runtime);
    auto responder = std::make_shared<PromiseResponder>();
    auto answer = responder->done.get_future();
    dispatcher.dispatch_invoke({std::move(command), payload_from_json(args_text), responder});
    auto out = answer.get();
    runtime.shutdown();
    return out;
}

TEST(WindowPayload, UnreadableArgumentsAreRefusedByTheTaskWithTheRealFault) {
    struct Case {
        const char* args;
        const char* refusal;
    };
    // Columns are 1-based. The lone surrogate is reported at 16, its last hex digit. The trailing
    // comma sits at 16, so the refusal points at the closing brace in column 17. In the third case
    // the object closes at 16, and the extra text begins at 17.
    const Case cases[] = {
        {R"({"theme":"\udc00"})",
         R"("invalid args `args` for command `set_theme`: lone leading surrogate in hex escape at line 1 column 16")"},
        {R"({"theme":"dark",})",
         R"("invalid args `args` for command `set_theme`: trailing comma at line 1 column 17")"},
        {R"({"theme":"dark"},"cmd":"x")",
         R"("invalid args `args` for command `set_theme`: trailing characters at line 1 column 17")"},
    };
    for (const auto& c : cases) {
        auto answer = dispatch("set_theme", c.args);
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.json, c.refusal);
        EXPECT_NE(answer.thread, std::this_thread::get_id())
            << "the arguments were read on the dispatching thread";
    }
}

TEST(WindowPayload, AnUnknownNameIsRefusedByTheDispatcherWithoutReadingArguments) {
    auto cut = dispatch(std::string("get_settings\0junk", 17), R"({)");
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.json, R"("Command get_settings\u0000junk not found")");
}

}  // namespace
}  // namespace hub::shell
