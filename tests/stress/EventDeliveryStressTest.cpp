// Worker-thread completions print lines and send events while the web content adds and
// removes listeners, and senders race deliveries that fail. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridge/Bridge.h"
#include "plugins/dynamic-links/DynamicLinksPlugin.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/RecordingWebContent.h"

namespace {

TEST(EventDeliveryStress, CompletionsRacingListenersLoseNothingDoubleNothingAndKeepOrder) {
  constexpr int workers = 4;
  constexpr int linksPerWorker = 400;
  support::CapturedOutput output;
  support::RecordingWebContent web;
  auto bridge = std::make_shared<bridge::Bridge>(web);
  auto plugin =
      std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge, "DynamicLinksPlugin", "DynamicLinksPlugin");
  std::atomic<int> running{workers};
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (int n = 0; n < linksPerWorker; ++n) {
        auto url = foundation::URL::fromString("https://korvane.app/w" + std::to_string(w) + "/" + std::to_string(n));
        plugin->handleUniversalLinkResult(std::make_shared<dynamiclinks::DynamicLink>(url), std::nullopt);
      }
      --running;
    });
  }
  // The web content listens and stops listening, one listener at a time, while links arrive.
  while (running > 0) {
    plugin->addEventListener("deepLinkOpen");
    std::this_thread::yield();
    plugin->removeAllListeners(
        std::make_shared<bridge::PluginCall>("removeAllListeners", nlohmann::json::object(), nullptr));
  }
  for (auto& t : threads) t.join();
  plugin->addEventListener("deepLinkOpen");  // takes whatever is still held

  const std::regex line(R"(DynamicLinksPlugin\.handleLink\(\) - url: https://korvane\.app/w(\d)/(\d+))");
  std::vector<std::string> lines = output.lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(workers * linksPerWorker));
  std::map<int, int> nextLine;
  for (const std::string& l : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << "torn or interleaved: " << l;
    int w = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), nextLine[w]++) << "line out of order for worker " << w;
  }

  const std::regex url(R"(https://korvane\.app/w(\d)/(\d+))");
  std::vector<std::string> urls;
  for (const auto& event : web.events()) {
    if (event.eventName == "deepLinkOpen") urls.push_back(event.data.at("url").get<std::string>());
  }
  EXPECT_EQ(urls.size(), static_cast<size_t>(workers * linksPerWorker)) << "lost or doubled";
  std::map<int, int> nextEvent;
  for (const std::string& u : urls) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(u, m, url)) << u;
    int w = std::stoi(m[1]);
    ASSERT_EQ(std::stoi(m[2]), nextEvent[w]++) << "event lost, doubled or out of order for worker " << w;
  }
}

// Whichever thread is delivering when a page's handler throws takes the exception, and its
// turn ends there; the events queued behind it still reach the page, each once, in the order
// each sender sent them, by the hand of whoever sends or listens next.
TEST(EventDeliveryStress, DeliveriesThatThrowWhileThreadsSendLoseNothingAndDoubleNothing) {
  constexpr int senders = 4;
  constexpr int eventsPerSender = 400;
  support::RecordingWebContent web;
  web.duringDelivery = [](const support::RecordingWebContent::Event& event) {
    if (event.data.at("n").get<int>() % 7 == 3) throw std::runtime_error("the page failed");
  };
  auto host = std::make_shared<bridge::Bridge>(web);
  auto plugin = std::make_shared<bridge::Plugin>(host, "Tester", "Tester");
  plugin->addEventListener("e");
  std::vector<std::thread> threads;
  threads.reserve(senders);
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&, s] {
      for (int n = 0; n < eventsPerSender; ++n) {
        try {
          plugin->notifyListeners("e", {{"sender", s}, {"n", n}}, false);
        } catch (const std::runtime_error&) {
          // Another sender's event, as often as this one's: whoever was delivering.
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // Each try hands over what is still queued, up to the next failure.
  for (bool flushed = false; !flushed;) {
    try {
      plugin->addEventListener("flush");
      flushed = true;
    } catch (const std::runtime_error&) {
    }
  }

  std::map<int, int> next;
  int received = 0;
  for (const auto& event : web.events()) {
    int s = event.data.at("sender").get<int>();
    ASSERT_EQ(event.data.at("n").get<int>(), next[s]++) << "event lost, doubled or out of order for sender " << s;
    ++received;
  }
  EXPECT_EQ(received, senders * eventsPerSender);
}

}  // namespace
