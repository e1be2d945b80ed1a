/*
 * Tests that an exception thrown by the web content while it receives an event leaves a plugin's
 * event delivery usable. The failing web content records each event's "n" before throwing on the
 * chosen one. It can also call back into the plugin during delivery. The exception reaches the
 * caller of notifyListeners or addEventListener. Events sent or retained around the failure are
 * still delivered once and in order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bridge/Bridge.h"
#include "platform/bridge/Plugin.h"

namespace {

using nlohmann::json;

// Records the "n" of every event, and throws while handing over the one numbered `failOn`;
// `duringDelivery` runs before that, as a page's handler would.
class FailingWebContent final : public bridge::WebContent {
 public:
  void receiveEvent(const std::string&, const std::string&, const json& data) override {
    int n = data.at("n").get<int>();
    // Recorded before the throw, so the event that fails still appears in received.
    received.push_back(n);
    if (duringDelivery) duringDelivery(n);
    if (n == failOn) throw std::runtime_error("the page failed");
  }
  int failOn = -1;
  std::function<void(int)> duringDelivery;
  std::vector<int> received;
};

class PluginDeliveryFailure : public ::testing::Test {
 protected:
  // Every test has a listener for "e"; "held" has none, so events sent to it are retained.
  void SetUp() override { plugin->addEventListener("e"); }
  void send(int n) { plugin->notifyListeners("e", {{"n", n}}, true); }

  FailingWebContent web;
  std::shared_ptr<bridge::Bridge> host = std::make_shared<bridge::Bridge>(web);
  // Built directly on host rather than through loadPlugins; the plugin holds the bridge that wraps
  // web.
  std::shared_ptr<bridge::Plugin> plugin = std::make_shared<bridge::Plugin>(host, "Tester", "Tester");
};

TEST_F(PluginDeliveryFailure, AFailedDeliveryStopsNoLaterEvent) {
  web.failOn = 1;
  EXPECT_THROW(send(1), std::runtime_error);
  send(2);
  send(3);
  EXPECT_EQ(web.received, (std::vector<int>{1, 2, 3}));
}

TEST_F(PluginDeliveryFailure, EventsQueuedBehindAFailedDeliveryAreKeptInOrder) {
  web.failOn = 2;
  // Sends 2 and 3 while 1 is still being delivered; they wait behind it and are not delivered
  // inside it.
  web.duringDelivery = [this](int n) {
    if (n == 1) {
      send(2);
      send(3);
    }
  };
  EXPECT_THROW(send(1), std::runtime_error);
  // 2 was delivered and threw; 3 is still waiting.
  EXPECT_EQ(web.received, (std::vector<int>{1, 2}));
  web.duringDelivery = nullptr;
  send(4);
  // Sending 4 first delivers the waiting 3, so the order is kept.
  EXPECT_EQ(web.received, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PluginDeliveryFailure, AFailedDeliveryToANewListenerStopsNoLaterEvent) {
  plugin->notifyListeners("held", {{"n", 1}}, true);
  plugin->notifyListeners("held", {{"n", 2}}, true);
  web.failOn = 1;
  // Adding the listener delivers retained event 1, which throws before 2 is handed over.
  EXPECT_THROW(plugin->addEventListener("held"), std::runtime_error);
  plugin->notifyListeners("held", {{"n", 3}}, true);
  // The listener stayed registered despite the throw, and the retained 2 arrives before 3.
  EXPECT_EQ(web.received, (std::vector<int>{1, 2, 3}));
}

}  // namespace
