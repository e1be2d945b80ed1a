#include "platform/host/WebLog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CapturedOutput.h"

namespace {

// What the JSON library writes for `value`, replacing bytes that are no UTF-8 as the log does.
std::string dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string eventLine(const std::string& plugin, const std::string& event, const nlohmann::json& data) {
  return R"({"event":{"plugin":)" + dumped(plugin) + R"(,"event":)" + dumped(event) + R"(,"data":)" + dumped(data) +
         "}}\n";
}

// Texts of every length up to two words and a half, with one byte that JSON must escape (or
// one at the edge of what it need not) at every position, so that each place the log tests a
// word or a tail meets it.
std::vector<std::string> textsWithOneByteAtEachPlace() {
  const std::string bytes = {'"', '\\', '\n', '\x01', '\x1f', ' ', '~', '\x7f', '\x80', '\xc3', '\xff', '\0'};
  std::vector<std::string> texts;
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char byte : bytes) {
        std::string text(length, 'a');
        text[at] = byte;
        texts.push_back(text);
      }
    }
  }
  texts.emplace_back();
  texts.emplace_back("caf\xc3\xa9 au lait, twice over: caf\xc3\xa9");
  return texts;
}

TEST(WebLog, EventTextIsWrittenAsTheJSONLibraryWritesIt) {
  support::CapturedOutput lines(nullptr, foundation::Stream::standardOutput);
  host::WebLog log(foundation::Stream::standardOutput, "standard output");
  std::string expected;
  for (const std::string& text : textsWithOneByteAtEachPlace()) {
    nlohmann::json data = {{"url", text}, {text, nlohmann::json::array({text, 1, true, nullptr})}};
    // Each plugin and event name twice in a row, with other data the second time.
    log.receiveEvent(text, "deepLinkOpen", data);
    log.receiveEvent(text, "deepLinkOpen", {{"n", 2}});
    log.receiveEvent("DynamicLinksPlugin", text, nlohmann::json::object());
    log.receiveEvent("DynamicLinksPlugin", text, {{"url", "x"}});
    expected += eventLine(text, "deepLinkOpen", data) + eventLine(text, "deepLinkOpen", {{"n", 2}}) +
                eventLine("DynamicLinksPlugin", text, nlohmann::json::object()) +
                eventLine("DynamicLinksPlugin", text, {{"url", "x"}});
  }
  EXPECT_EQ(lines.text(), expected);
}

TEST(WebLog, EventsFromManyThreadsAreWholeLines) {
  support::CapturedOutput lines(nullptr, foundation::Stream::standardOutput);
  host::WebLog log(foundation::Stream::standardOutput, "standard output");
  constexpr int kThreads = 4;
  constexpr int kEvents = 200;
  // Each thread's URL has a length of its own, so that a line made from another's shows.
  auto urlOf = [](int thread) {
    return "https://korvane.app/" + std::string(static_cast<std::size_t>(thread) * 7 + 1, 'x');
  };
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, url = urlOf(t)] {
      for (int i = 0; i < kEvents; ++i) log.receiveEvent("DynamicLinksPlugin", "deepLinkOpen", {{"url", url}});
    });
  }
  for (auto& thread : threads) thread.join();

  std::multiset<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEvents; ++i)
      expected.insert(eventLine("DynamicLinksPlugin", "deepLinkOpen", {{"url", urlOf(t)}}));
  }
  std::multiset<std::string> written;
  for (const std::string& line : lines.lines()) written.insert(line + "\n");
  EXPECT_EQ(written, expected);
}

}  // namespace
