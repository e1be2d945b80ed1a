/*
 * Tests the event side of bridge::Plugin. Events sent with retain set wait, per event name, until
 * the first listener for that name is added. Events sent without retain are dropped while nobody
 * listens, and each listener gets its own delivery. Every delivery reaches the recording web
 * content, which writes one trace entry per event, so each test compares the trace with the order
 * it expects. A hook on the web content runs inside a delivery to show that nested calls neither
 * deadlock nor overtake it, and a threaded test races a sender against an arriving listener.
 */
#include "platform/bridge/Plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridge/Bridge.h"
#include "tests/support/RecordingResponder.h"
#include "tests/support/RecordingWebContent.h"
#include "tests/support/Trace.h"

namespace {

using nlohmann::json;
using support::Trace;

// A plugin on a bridge that nobody loaded: the base class's events alone.
class PluginEvents : public ::testing::Test {
 protected:
  // Members initialise top to bottom, so this order matters: the web content needs the trace, the
  // bridge needs the web content, and the plugin needs the bridge.
  Trace trace;
  support::RecordingWebContent web{&trace};
  std::shared_ptr<bridge::Bridge> host = std::make_shared<bridge::Bridge>(web);
  std::shared_ptr<bridge::Plugin> plugin = std::make_shared<bridge::Plugin>(host, "Tester", "Tester");
};

TEST_F(PluginEvents, RetainedEventsWaitInOrderForTheFirstListener) {
  plugin->notifyListeners("deepLinkOpen", {{"n", 1}}, true);
  plugin->notifyListeners("deepLinkOpen", {{"n", 2}}, true);
  plugin->notifyListeners("deepLinkOpen", {{"n", 3}}, true);
  EXPECT_TRUE(trace.entries().empty());

  // The first listener for the name drains all three held events in send order, so the trace holds
  // each event once and not once per listener.
  plugin->addEventListener("deepLinkOpen");
  plugin->addEventListener("deepLinkOpen");  // the held events went to the first

  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{R"(event Tester.deepLinkOpen {"n":1})", R"(event Tester.deepLinkOpen {"n":2})",
                                      R"(event Tester.deepLinkOpen {"n":3})"}));
}

TEST_F(PluginEvents, RetainedEventsAreHeldForTheirOwnEventOnly) {
  plugin->notifyListeners("a", {{"n", 1}}, true);
  plugin->addEventListener("b");
  EXPECT_TRUE(trace.entries().empty());
  // hasListeners counts only added listeners, so an event held for "a" does not make "a" look
  // listened to.
  EXPECT_FALSE(plugin->hasListeners("a"));
  EXPECT_TRUE(plugin->hasListeners("b"));

  plugin->addEventListener("a");
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{R"(event Tester.a {"n":1})"}));
}

TEST_F(PluginEvents, EventWithoutRetainIsDroppedWhileNobodyListens) {
  // With retain false and no listener yet, the event is dropped rather than held, so adding a
  // listener afterwards delivers nothing.
  plugin->notifyListeners("deepLinkOpen", {{"n", 1}}, false);
  plugin->addEventListener("deepLinkOpen");
  EXPECT_TRUE(trace.entries().empty());

  plugin->notifyListeners("deepLinkOpen", {{"n", 2}}, false);
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{R"(event Tester.deepLinkOpen {"n":2})"}));
}

TEST_F(PluginEvents, EachListenerGetsItsOwnDelivery) {
  plugin->addEventListener("deepLinkOpen");
  plugin->addEventListener("deepLinkOpen");
  plugin->notifyListeners("deepLinkOpen", {{"n", 1}}, true);
  // "other" has no listener and is not retained, so it adds no entry; the two deepLinkOpen
  // listeners give two identical entries.
  plugin->notifyListeners("other", {{"n", 2}}, false);

  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{R"(event Tester.deepLinkOpen {"n":1})", R"(event Tester.deepLinkOpen {"n":1})"}));
}

TEST_F(PluginEvents, RemoveAllListenersForgetsListenersAndKeepsHeldEvents) {
  plugin->notifyListeners("held", {{"n", 1}}, true);
  plugin->addEventListener("live");

  // The responder writes the call's answer into the same trace, so "resolve {}" shows where in the
  // order removeAllListeners answered.
  auto call =
      std::make_shared<bridge::PluginCall>("removeAllListeners", json::object(), support::recordingResponder(trace));
  plugin->removeAllListeners(call);
  EXPECT_FALSE(plugin->hasListeners("live"));

  // "live" lost its listener, so this non-retained event is dropped, while the held "held" event
  // survived and goes to its first listener.
  plugin->notifyListeners("live", {{"n", 2}}, false);
  plugin->addEventListener("held");

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"resolve {}", R"(event Tester.held {"n":1})"}));
}

TEST_F(PluginEvents, EventsAreNotDeliveredUnderTheLock) {
  // A page that answers an event by listening for another and sending one more: the nested
  // work must neither deadlock nor overtake the delivery in progress.
  plugin->notifyListeners("second", {{"n", 2}}, true);
  // Only the delivery of {n:1} triggers the hook, so the nested "first" event with n 3 does not
  // re-enter it.
  web.duringDelivery = [this](const support::RecordingWebContent::Event& event) {
    if (event.eventName != "first" || event.data != json{{"n", 1}}) return;
    // Adding this listener drains the held "second" event, and the trace shows it after the
    // "first" entry already in progress, not before it.
    plugin->addEventListener("second");
    plugin->notifyListeners("first", {{"n", 3}}, false);
    EXPECT_TRUE(plugin->hasListeners("second"));
  };
  plugin->addEventListener("first");
  plugin->notifyListeners("first", {{"n", 1}}, false);
  // Cleared before the fixture is torn down, since the hook captures this.
  web.duringDelivery = nullptr;

  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{R"(event Tester.first {"n":1})", R"(event Tester.second {"n":2})",
                                      R"(event Tester.first {"n":3})"}));
}

TEST_F(PluginEvents, EventSentDuringADeliveryWaitsUntilEveryListenerHasTheEventBeingDelivered) {
  plugin->addEventListener("e");
  plugin->addEventListener("e");
  // The hook runs for every delivered entry, including nested ones, so sent limits it to a single
  // extra send.
  bool sent = false;
  web.duringDelivery = [&](const support::RecordingWebContent::Event&) {
    if (sent) return;
    sent = true;
    plugin->notifyListeners("e", {{"n", 2}}, true);
  };
  plugin->notifyListeners("e", {{"n", 1}}, true);
  web.duringDelivery = nullptr;

  // Both listeners get n 1 before either gets n 2, although n 2 was sent from inside the first
  // listener's delivery.
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{R"(event Tester.e {"n":1})", R"(event Tester.e {"n":1})",
                                                       R"(event Tester.e {"n":2})", R"(event Tester.e {"n":2})"}));
}

TEST_F(PluginEvents, EventsSentWhileAListenerArrivesAreEachDeliveredOnceInOrder) {
  // Many rounds with varying delays give the sender/listener race many chances to lose, double or
  // reorder an event.
  constexpr int kRounds = 400;
  constexpr int kEvents = 20;
  for (int round = 0; round < kRounds; ++round) {
    // Each round builds its own trace, web content, bridge and plugin, so no state carries over
    // between rounds.
    Trace roundTrace;
    support::RecordingWebContent roundWeb(&roundTrace);
    auto roundBridge = std::make_shared<bridge::Bridge>(roundWeb);
    auto roundPlugin = std::make_shared<bridge::Plugin>(roundBridge, "Tester", "Tester");
    // Acquire/release on go releases the sender only once this thread has started it running.
    std::atomic<bool> go{false};
    std::thread sender([&] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int i = 0; i < kEvents; ++i) roundPlugin->notifyListeners("e", {{"n", i}}, true);
    });
    go.store(true, std::memory_order_release);
    // Vary where in the sender's run the listener arrives.
    for (int spin = 0; spin < round % 50; ++spin) std::this_thread::yield();
    // Wherever this lands, events sent earlier are retained and delivered on arrival and later
    // ones go straight out, so n 0 to 19 must each appear once in order.
    roundPlugin->addEventListener("e");
    sender.join();

    std::vector<std::string> expected;
    expected.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) expected.push_back("event Tester.e {\"n\":" + std::to_string(i) + "}");
    // ASSERT stops at the first failing round, naming it in the message.
    ASSERT_EQ(roundTrace.entries(), expected) << "round " << round;
  }
}

TEST(Plugin, EventsOfAPluginWhoseBridgeWentAwayGoNowhere) {
  Trace trace;
  support::RecordingWebContent web(&trace);
  auto host = std::make_shared<bridge::Bridge>(web);
  auto plugin = std::make_shared<bridge::Plugin>(host, "Tester", "Tester");
  plugin->addEventListener("e");
  // After the test's shared_ptr is dropped the plugin's bridge() reports nullptr, and even a
  // retained event writes nothing.
  host.reset();
  plugin->notifyListeners("e", {{"n", 1}}, true);
  EXPECT_TRUE(trace.entries().empty());
  EXPECT_EQ(plugin->bridge(), nullptr);
}

}  // namespace
