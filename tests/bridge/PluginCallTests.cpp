/*
 * Tests PluginCall on its own: typed option accessors that point into the call's options, and
 * resolve and reject reaching the responder once with their parts. It also covers the thread the
 * answer arrives on and a call with no responder. A second answer stops a debug build with a
 * message containing "answered". With NDEBUG the extra answer is dropped and reported on standard
 * error, and two racing answers still reach the responder once.
 */
#include "platform/bridge/PluginCall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CapturedOutput.h"
#include "tests/support/RecordingResponder.h"
#include "tests/support/Trace.h"

namespace {

using bridge::PluginCall;
using nlohmann::json;
using support::Trace;

// Each accessor answers the call's own value for an option of its kind, and null for an
// option that is absent or of any other kind.
TEST(PluginCall, AccessorsAnswerOnlyTheirOwnKind) {
  PluginCall call("m",
                  {{"uri", "https://example.com"},
                   {"empty", ""},
                   {"number", 3},
                   {"null", nullptr},
                   {"list", json::array({"text"})},
                   {"ios", {{"bundleId", "com.korvane.app"}}},
                   {"emptyObject", json::object()}},
                  nullptr);
  struct Case {
    const char* key;
    bool isText;
    bool isObject;
  };
  // An empty string still counts as text and an empty object as an object; null, numbers and
  // arrays count as neither.
  const Case cases[] = {{"uri", true, false},         {"empty", true, false},  {"number", false, false},
                        {"null", false, false},       {"list", false, false},  {"ios", false, true},
                        {"emptyObject", false, true}, {"absent", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The call's own value, not a copy: it stays where it is while the call lives.
    const std::string* text = c.isText ? &call.options().at(c.key).get_ref<const std::string&>() : nullptr;
    const json* object = c.isObject ? &call.options().at(c.key) : nullptr;
    // EXPECT_EQ compares pointers here, so each accessor must answer the very value stored in
    // options(), not an equal copy.
    EXPECT_EQ(call.getString(c.key), text);
    EXPECT_EQ(call.getObject(c.key), object);
  }
}

TEST(PluginCall, ResolveReachesTheResponderOnceWithItsData) {
  Trace trace;
  PluginCall call("m", json::object(), support::recordingResponder(trace));
  EXPECT_FALSE(call.isAnswered());
  call.resolve({{"value", "https://korvane.page.link/abc"}});
  EXPECT_TRUE(call.isAnswered());
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{R"(resolve {"value":"https://korvane.page.link/abc"})"}));
}

TEST(PluginCall, ResolveWithoutDataGivesAnEmptyObject) {
  Trace trace;
  PluginCall call("m", json::object(), support::recordingResponder(trace));
  call.resolve();
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"resolve {}"}));
}

TEST(PluginCall, RejectReachesTheResponderOnceWithItsParts) {
  Trace trace;
  PluginCall call("m", json::object(), support::recordingResponder(trace));
  // The recorded entry shows the message, the code, the data object and the error's last argument.
  call.reject("Unable to create link", "E1", foundation::Error("domain", 4, "why"), {{"detail", 1}});
  EXPECT_TRUE(call.isAnswered());
  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{R"(reject Unable to create link code=E1 data={"detail":1} error=why)"}));
}

TEST(PluginCall, RejectWithOnlyAMessage) {
  Trace trace;
  PluginCall call("m", json::object(), support::recordingResponder(trace));
  call.reject("Missing uri");
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"reject Missing uri code=none data=null error=none"}));
}

TEST(PluginCall, AnswerReachesTheResponderOnTheAnsweringThread) {
  Trace trace;
  auto call = std::make_shared<PluginCall>("m", json::object(), support::recordingResponder(trace));
  // Written on the worker and read only after join, so the read sees it.
  std::thread::id answerer;
  std::thread worker([&] {
    answerer = std::this_thread::get_id();
    call->resolve();
  });
  worker.join();
  ASSERT_EQ(trace.threads().size(), 1u);
  EXPECT_EQ(trace.threads()[0], answerer);
}

TEST(PluginCall, CallWithoutResponderMayBeAnswered) {
  PluginCall call("m", json::object(), nullptr);
  call.resolve();
  EXPECT_TRUE(call.isAnswered());
}

#ifndef NDEBUG
TEST(PluginCallDeathTest, SecondAnswerStopsADebugBuild) {
  // The threadsafe style re-runs the test binary for each death check, which suits a process that
  // may already have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PluginCall call("createDynamicLink", json::object(), nullptr);
        call.resolve();
        call.reject("again");
      },
      "answered");
  EXPECT_DEATH(
      {
        PluginCall call("createDynamicLink", json::object(), nullptr);
        call.reject("first");
        call.resolve();
      },
      "answered");
}
#else
TEST(PluginCall, SecondAnswerIsDroppedAndReported) {
  Trace trace;
  // Standard error is captured with no trace; its lines are the reports of dropped answers.
  support::CapturedOutput err(nullptr, foundation::Stream::standardError);
  PluginCall call("createDynamicLink", json::object(), support::recordingResponder(trace));
  call.resolve({{"value", "first"}});
  call.reject("second");
  call.resolve({{"value", "third"}});
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{R"(resolve {"value":"first"})"}));
  // Two lines, one for each dropped answer; the first names the call's method.
  ASSERT_EQ(err.lines().size(), 2u);
  EXPECT_NE(err.lines()[0].find("createDynamicLink"), std::string::npos) << err.lines()[0];
}

TEST(PluginCall, RacingAnswersReachTheResponderOnce) {
  // Captured once for all rounds, so the reports of dropped answers stay out of the test output.
  support::CapturedOutput err(nullptr, foundation::Stream::standardError);
  // 200 rounds give the two threads many chances to overlap.
  for (int round = 0; round < 200; ++round) {
    Trace trace;
    auto call = std::make_shared<PluginCall>("m", json::object(), support::recordingResponder(trace));
    std::thread a([&] { call->resolve(); });
    std::thread b([&] { call->reject("no"); });
    a.join();
    b.join();
    ASSERT_EQ(trace.entries().size(), 1u) << "round " << round;
  }
}
#endif

}  // namespace
