// DynamicLinksPlugin's handling of links that reach the app: the open-URL and the
// open-universal-link notifications, and what they turn into for the web content.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "tests/plugins/DynamicLinksPluginTest.h"
#include "tests/support/Doubles.h"

namespace plugin_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Written when an open-URL notification carries no usable URL; the test below holds its size at
// 75.
constexpr const char* kOpenURLUnusable = "DynamicLinksPlugin.handleUrlOpened() - couldn't parse url from notification";
// The universal-link counterpart, held at 79.
constexpr const char* kUniversalUnusable =
    "DynamicLinksPlugin.handleUniversalLink() - couldn't parse url from notification";
// Two lines, each indented by two spaces and joined by one newline; a test below expects it as a
// single trace entry and 138 bytes in all.
constexpr const char* kRefused =
    "  DynamicLinksPlugin.handleUniversalLink()\n"
    "  Unable to parse dynamic link. Please ensure you have set up Firebase Dynamic Links correctly.";
// Written when the service gives a link that holds no URL; its size is held at 57.
constexpr const char* kNoURL = "DynamicLinksPlugin.handleLink() - Dynamic link has no url";
// A custom-scheme link whose deep_link_id query holds a percent-encoded target; the embedded
// service turns it into the event for that decoded target.
constexpr const char* kCustomSchemeURL = "com.korvane.app://google/link/?deep_link_id=https%3A%2F%2Fexample.com%2Fa";

// The recording doubles and the plugin's output all add to one trace, so entries() shows service
// calls, written lines and events in the order they happened.
class DynamicLinksPluginIncomingLinks : public DynamicLinksPluginTest {
 protected:
  // The plugin is loaded before the trace is cleared, so what load records never reaches a test's
  // expectations.
  void SetUp() override {
    plugin->load();
    trace.clear();
  }

  std::shared_ptr<dynamiclinks::DynamicLink> linkTo(const std::string& text) {
    return std::make_shared<dynamiclinks::DynamicLink>(url(text));
  }
  // A link with no URL, which drives the "has no url" message instead of an event.
  std::shared_ptr<dynamiclinks::DynamicLink> linkWithoutURL() {
    return std::make_shared<dynamiclinks::DynamicLink>(std::nullopt);
  }

  // The one universal-link completion the service was given.
  dynamiclinks::UniversalLinkCompletion onlyCompletion() {
    // Copied, not referenced: the completion stays callable after dropCompletions.
    auto completions = links.universalLinkCompletions();
    EXPECT_EQ(completions.size(), 1u);
    // An empty function when there is no completion, so the caller's ASSERT_TRUE fails cleanly
    // instead of calling front on an empty vector.
    return completions.empty() ? dynamiclinks::UniversalLinkCompletion() : completions.front();
  }

  support::RecordingFirebase firebase{trace, true};
  // Records each call it gets, answers with customSchemeAnswer or universalLinkAnswer, and keeps
  // the universal-link completions until dropCompletions.
  support::RecordingDynamicLinks links{trace};
};

// A null object is a null Value; it is not the same as an object that is absent altogether, which
// is nullopt.
struct PayloadCase {
  const char* name;
  std::optional<foundation::Value> object;
};

// Each shape here lacks a URL value under the exact key "url": a wrong type, wrong case, wrong
// nesting or a missing key. A later test shows a dictionary that has one works even with other
// keys beside it.
std::vector<PayloadCase> unusablePayloads() {
  using foundation::Array;
  using foundation::Dictionary;
  using foundation::Value;
  const foundation::URL link = url("https://korvane.page.link/abc");
  return {
      {"no object", std::nullopt},
      {"null object", Value()},
      {"text", Value("https://korvane.page.link/abc")},
      {"a URL itself", Value(link)},
      {"a list", Value(Array{Value(link)})},
      {"a list of a dictionary", Value(Array{Value(Dictionary{{"url", link}})})},
      {"an empty dictionary", Value(Dictionary{})},
      {"no url key", Value(Dictionary{{"link", link}})},
      {"url key in another case", Value(Dictionary{{"URL", link}})},
      {"url null", Value(Dictionary{{"url", Value()}})},
      {"url as text", Value(Dictionary{{"url", "https://korvane.page.link/abc"}})},
      {"url as a number", Value(Dictionary{{"url", 42}})},
      {"url as a nested dictionary", Value(Dictionary{{"url", Dictionary{{"url", link}}}})},
  };
}

// For both notifications, each unusable payload yields just its message: ElementsAre allows no
// service-call entry, and no completion is stored.
TEST_F(DynamicLinksPluginIncomingLinks, UnusablePayloadGivesItsMessageAndNeverReachesTheService) {
  struct Case {
    const char* notification;
    const char* message;
    std::size_t messageSize;
  };
  const std::vector<Case> cases = {
      {bridge::BridgeOpenURLNotification, kOpenURLUnusable, 75},
      {bridge::BridgeOpenUniversalLinkNotification, kUniversalUnusable, 79},
  };
  for (const Case& n : cases) {
    SCOPED_TRACE(n.notification);
    // Holds the constant itself, so a change to its wording shows up here as well as in the
    // output.
    EXPECT_EQ(std::string(n.message).size(), n.messageSize);
    for (const auto& c : unusablePayloads()) {
      SCOPED_TRACE(c.name);
      // The trace is cleared and the output taken so far, so each case is checked only on what it
      // wrote itself: the message plus one newline.
      trace.clear();
      std::string before = output.text();
      post(n.notification, c.object);
      EXPECT_THAT(entries(), ElementsAre(std::string("out: ") + n.message));
      EXPECT_EQ(output.text().substr(before.size()), std::string(n.message) + "\n");
    }
    EXPECT_THAT(links.universalLinkCompletions(), IsEmpty());
  }
}

// "URL" and "link" carry other values, so the service entries naming the page.link URL show that
// only the "url" entry is read, on both paths.
TEST_F(DynamicLinksPluginIncomingLinks, FurtherPayloadEntriesAreIgnoredOnBothPaths) {
  foundation::Dictionary payload{{"url", url("https://korvane.page.link/abc")},
                                 {"options", foundation::Dictionary{{"UIApplicationOpenURLOptionsSourceApplicationKey",
                                                                     "com.apple.mobilesafari"}}},
                                 {"URL", "https://elsewhere.example/"},
                                 {"link", url("https://elsewhere.example/")}};
  post(bridge::BridgeOpenURLNotification, foundation::Value(payload));
  post(bridge::BridgeOpenUniversalLinkNotification, foundation::Value(payload));
  EXPECT_THAT(entries(), ElementsAre("dynamicLinks.customScheme https://korvane.page.link/abc",
                                     "dynamicLinks.universalLink https://korvane.page.link/abc"));
  // The service calls appear only in the trace; nothing reaches the output.
  EXPECT_THAT(output.text(), IsEmpty());
}

// No customSchemeAnswer is set, so the service gives no link, and the plugin writes no line and
// sends no event even with a listener.
TEST_F(DynamicLinksPluginIncomingLinks, OpenURLThatIsNoDynamicLinkGivesNothingAtAll) {
  plugin->addEventListener("deepLinkOpen");
  openURL("https://example.com/not-a-dynamic-link");
  EXPECT_THAT(entries(), ElementsAre("dynamicLinks.customScheme https://example.com/not-a-dynamic-link"));
  EXPECT_THAT(output.text(), IsEmpty());
}

// The line is written before the event is sent, and the query, percent escape and fragment reach
// both unchanged.
TEST_F(DynamicLinksPluginIncomingLinks, OpenURLDynamicLinkWritesItsURLThenSendsTheEvent) {
  plugin->addEventListener("deepLinkOpen");
  links.customSchemeAnswer = linkTo("https://example.com/a?b=c%20d#e");
  openURL(kCustomSchemeURL);
  EXPECT_THAT(entries(),
              ElementsAre(std::string("dynamicLinks.customScheme ") + kCustomSchemeURL,
                          "out: DynamicLinksPlugin.handleLink() - url: https://example.com/a?b=c%20d#e",
                          "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a?b=c%20d#e\"}"));
  EXPECT_EQ(output.text(), "DynamicLinksPlugin.handleLink() - url: https://example.com/a?b=c%20d#e\n");
}

// With no listener the line is still written at once, but the event waits; adding the listener
// delivers it, and nothing else.
TEST_F(DynamicLinksPluginIncomingLinks, EventIsHeldUntilSomebodyListens) {
  links.customSchemeAnswer = linkTo("https://example.com/a");
  openURL(kCustomSchemeURL);
  EXPECT_THAT(entries(), ElementsAre(std::string("dynamicLinks.customScheme ") + kCustomSchemeURL,
                                     "out: DynamicLinksPlugin.handleLink() - url: https://example.com/a"));
  trace.clear();
  plugin->addEventListener("deepLinkOpen");
  EXPECT_THAT(entries(), ElementsAre("event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
}

// A link without a URL gives only its message, even with a listener.
TEST_F(DynamicLinksPluginIncomingLinks, OpenURLDynamicLinkWithoutURLGivesItsMessageAndNoEvent) {
  plugin->addEventListener("deepLinkOpen");
  links.customSchemeAnswer = linkWithoutURL();
  openURL(kCustomSchemeURL);
  EXPECT_THAT(entries(),
              ElementsAre(std::string("dynamicLinks.customScheme ") + kCustomSchemeURL, std::string("out: ") + kNoURL));
  EXPECT_EQ(output.text(), std::string(kNoURL) + "\n");
  EXPECT_EQ(std::string(kNoURL).size(), 57u);
}

// Handling the same link twice is not deduplicated: each call repeats the service call, the line
// and the event.
TEST_F(DynamicLinksPluginIncomingLinks, TheSameOpenURLTwiceGivesTwoLinesAndTwoEvents) {
  plugin->addEventListener("deepLinkOpen");
  links.customSchemeAnswer = linkTo("https://example.com/a");
  openURL(kCustomSchemeURL);
  openURL(kCustomSchemeURL);
  EXPECT_THAT(entries(), ElementsAre(std::string("dynamicLinks.customScheme ") + kCustomSchemeURL,
                                     "out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}",
                                     std::string("dynamicLinks.customScheme ") + kCustomSchemeURL,
                                     "out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
}

// An accepted universal link only reaches the service; the plugin writes nothing until the service
// runs the stored completion.
TEST_F(DynamicLinksPluginIncomingLinks, UniversalLinkTakenWritesNothingUntilTheCompletionRuns) {
  universalLink("https://korvane.page.link/?link=https://example.com/a");
  EXPECT_THAT(entries(),
              ElementsAre("dynamicLinks.universalLink https://korvane.page.link/?link=https://example.com/a"));
  EXPECT_THAT(output.text(), IsEmpty());
}

// With universalLinkAnswer false the refusal message is written at once. It is one trace entry, so
// a single write; output.lines splits it at its newline.
TEST_F(DynamicLinksPluginIncomingLinks, UniversalLinkRefusedWritesTheTwoLineMessageAsOneWrite) {
  links.universalLinkAnswer = false;
  universalLink("https://example.com/elsewhere");
  EXPECT_THAT(entries(),
              ElementsAre("dynamicLinks.universalLink https://example.com/elsewhere", std::string("out: ") + kRefused));
  EXPECT_EQ(output.text(), std::string(kRefused) + "\n");
  EXPECT_EQ(std::string(kRefused).size(), 138u);
  EXPECT_THAT(output.lines(),
              ElementsAre("  DynamicLinksPlugin.handleUniversalLink()",
                          "  Unable to parse dynamic link. Please ensure you have set up Firebase Dynamic Links "
                          "correctly."));
}

// The completion holds the plugin; a refused link's completion is let go at once, so the
// refusal leaves no hold on the plugin and nothing is handled later.
TEST_F(DynamicLinksPluginIncomingLinks, RefusedLinkLeavesNoHoldOnThePlugin) {
  plugin->addEventListener("deepLinkOpen");
  links.universalLinkAnswer = false;
  // The number of holds taken before the call; a completion still kept would raise it.
  const long holdsBefore = plugin.use_count();
  universalLink("https://example.com/elsewhere");
  EXPECT_EQ(plugin.use_count(), holdsBefore);
  EXPECT_THAT(links.universalLinkCompletions(), IsEmpty());
  trace.clear();
  // Running whatever is queued still adds no entry, so the refusal left nothing to handle later.
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(), IsEmpty());
}

// link may be null or hold no URL; error may be absent; expected is the exact list of entries once
// the completion runs.
struct CompletionCase {
  const char* name;
  std::shared_ptr<dynamiclinks::DynamicLink> link;
  std::optional<foundation::Error> error;
  std::vector<std::string> expected;
};

// Whenever an error is given, only the error line appears, whatever link comes with it. With
// neither a link nor an error nothing happens. An empty description still shows as Optional("").
TEST_F(DynamicLinksPluginIncomingLinks, UniversalLinkCompletionOutcomes) {
  plugin->addEventListener("deepLinkOpen");
  const foundation::Error notFound(dynamiclinks::DynamicLinksErrorDomain, 404, "Dynamic link not found");
  const std::vector<CompletionCase> cases = {
      {"an error with a link",
       linkTo("https://example.com/a"),
       notFound,
       {"out: handleUniversalLink -> error: Optional(\"Dynamic link not found\")"}},
      {"an error alone",
       nullptr,
       notFound,
       {"out: handleUniversalLink -> error: Optional(\"Dynamic link not found\")"}},
      {"an error with an empty description",
       nullptr,
       foundation::Error("d", 1, ""),
       {"out: handleUniversalLink -> error: Optional(\"\")"}},
      {"a link",
       linkTo("https://example.com/a"),
       std::nullopt,
       {"out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
        "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"}},
      {"neither", nullptr, std::nullopt, {}},
      {"a link without a URL", linkWithoutURL(), std::nullopt, {std::string("out: ") + kNoURL}},
      {"a link without a URL and an error",
       linkWithoutURL(),
       notFound,
       {"out: handleUniversalLink -> error: Optional(\"Dynamic link not found\")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Completions from earlier cases are dropped, so onlyCompletion finds just this case's.
    links.dropCompletions();
    universalLink("https://korvane.page.link/abc");
    auto completion = onlyCompletion();
    ASSERT_TRUE(completion);
    trace.clear();
    // Run directly, as the service would run it.
    completion(c.link, c.error);
    EXPECT_EQ(entries(), c.expected);
  }
}

TEST_F(DynamicLinksPluginIncomingLinks, ErrorDescriptionsAreEscapedOntoOneLine) {
  struct Case {
    std::string description;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"say \"hi\"", "Optional(\"say \\\"hi\\\"\")"},
      {"back\\slash", "Optional(\"back\\\\slash\")"},
      {"two\nlines", "Optional(\"two\\nlines\")"},
      {"cr\rtab\t", "Optional(\"cr\\rtab\\t\")"},
      {std::string("nul\0end", 7), "Optional(\"nul\\0end\")"},
      {"bell\x07"
       "esc\x1b",
       "Optional(\"bell\\u{7}esc\\u{1b}\")"},
      {"caf\xc3\xa9", "Optional(\"caf\xc3\xa9\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    links.dropCompletions();
    universalLink("https://korvane.page.link/abc");
    auto completion = onlyCompletion();
    ASSERT_TRUE(completion);
    std::string before = output.text();
    completion(nullptr, foundation::Error("d", 1, c.description));
    EXPECT_EQ(output.text().substr(before.size()), "handleUniversalLink -> error: " + c.shown + "\n");
  }
}

// The text reaches the service unchanged: its mixed-case scheme and host, percent escapes and
// fragment survive the rebuild.
TEST_F(DynamicLinksPluginIncomingLinks, TheServiceGetsTheURLRebuiltFromItsAbsoluteText) {
  const std::string text = "HTTPS://Korvane.Page.Link/p%20q/r?link=https%3A%2F%2Fexample.com&x#frag";
  universalLink(text);
  EXPECT_THAT(entries(), ElementsAre("dynamicLinks.universalLink " + text));
}

// The stored completion holds the plugin strongly, so the plugin lives after the test's own
// pointer is reset and dies only when the service drops the completion.
TEST_F(DynamicLinksPluginIncomingLinks, TheCompletionKeepsThePluginAliveUntilTheServiceDropsIt) {
  universalLink("https://korvane.page.link/abc");
  std::weak_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> weak = plugin;
  plugin.reset();
  EXPECT_FALSE(weak.expired());
  links.dropCompletions();
  EXPECT_TRUE(weak.expired());
}

// The copy keeps the plugin alive after the service's own copy is dropped, and the plugin goes
// only once the copy goes too.
TEST_F(DynamicLinksPluginIncomingLinks, CopiesOfTheCompletionShareOneHold) {
  universalLink("https://korvane.page.link/abc");
  std::weak_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> weak = plugin;
  plugin.reset();
  auto copy = onlyCompletion();
  links.dropCompletions();
  EXPECT_FALSE(weak.expired());
  copy = nullptr;
  EXPECT_TRUE(weak.expired());
}

TEST_F(DynamicLinksPluginIncomingLinks, ACompletionRunAfterTheTestLetThePluginGoStillSendsTheEvent) {
  plugin->addEventListener("deepLinkOpen");
  universalLink("https://korvane.page.link/abc");
  std::weak_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> weak = plugin;
  plugin.reset();
  trace.clear();
  // onlyCompletion returns a temporary copy, which is destroyed at the end of this statement, so
  // only the service's copy still holds the plugin.
  onlyCompletion()(linkTo("https://example.com/a"), std::nullopt);
  EXPECT_THAT(entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
  links.dropCompletions();
  EXPECT_TRUE(weak.expired());
}

// Two universal links give two separate completions, and each one runs in full.
TEST_F(DynamicLinksPluginIncomingLinks, TheSameUniversalLinkTwiceGivesTwoLinesAndTwoEvents) {
  plugin->addEventListener("deepLinkOpen");
  universalLink("https://korvane.page.link/abc");
  universalLink("https://korvane.page.link/abc");
  auto completions = links.universalLinkCompletions();
  ASSERT_EQ(completions.size(), 2u);
  trace.clear();
  auto link = linkTo("https://example.com/a");
  completions[0](link, std::nullopt);
  completions[1](link, std::nullopt);
  EXPECT_THAT(entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}",
                                     "out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
}

// The plugin does not move the work to another thread: both entries record the thread that called
// the completion.
TEST_F(DynamicLinksPluginIncomingLinks, ACompletionOnAnotherThreadWritesAndSendsOnThatThread) {
  plugin->addEventListener("deepLinkOpen");
  universalLink("https://korvane.page.link/abc");
  auto completion = onlyCompletion();
  trace.clear();
  std::thread::id other;
  // other is written inside the thread and read only after join, which orders the two.
  std::thread thread([&] {
    other = std::this_thread::get_id();
    completion(linkTo("https://example.com/a"), std::nullopt);
  });
  thread.join();
  EXPECT_THAT(entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
  EXPECT_THAT(trace.threads(), ElementsAre(other, other));
}

// Completions run at once on separate threads each give their own line and event. Since the order
// across threads is not fixed, multisets compare them.
TEST_F(DynamicLinksPluginIncomingLinks, CompletionsOnSeveralThreadsAtOnceEachGiveTheirLineAndEvent) {
  plugin->addEventListener("deepLinkOpen");
  constexpr int kThreads = 8;
  for (int i = 0; i < kThreads; ++i) universalLink("https://korvane.page.link/abc");
  auto completions = links.universalLinkCompletions();
  ASSERT_EQ(completions.size(), static_cast<std::size_t>(kThreads));
  trace.clear();
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(kThreads));
  for (int i = 0; i < kThreads; ++i) {
    // this is captured for linkTo; each thread calls a different completion, chosen by its index.
    threads.emplace_back([&completions, i, this] {
      completions[static_cast<std::size_t>(i)](linkTo("https://example.com/" + std::to_string(i)), std::nullopt);
    });
  }
  for (auto& thread : threads) thread.join();

  std::multiset<std::string> lines, events;
  for (const auto& entry : entries()) {
    if (entry.rfind("out: ", 0) == 0) lines.insert(entry);
    if (entry.rfind("event ", 0) == 0) events.insert(entry);
  }
  std::multiset<std::string> expectedLines, expectedEvents;
  for (int i = 0; i < kThreads; ++i) {
    expectedLines.insert("out: DynamicLinksPlugin.handleLink() - url: https://example.com/" + std::to_string(i));
    expectedEvents.insert("event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/" + std::to_string(i) +
                          "\"}");
  }
  EXPECT_EQ(lines, expectedLines);
  EXPECT_EQ(events, expectedEvents);
  // The exact total shows that no entry was lost or added beyond one line and one event per
  // thread.
  EXPECT_EQ(entries().size(), static_cast<std::size_t>(2 * kThreads));
}

// A page that, while it takes the first event, has another link handled on the same thread,
// as a completion run from inside a delivery would.
class NestingWebContent final : public bridge::WebContent {
 public:
  // Records each event without the plugin name, unlike the fixture's entries, then runs
  // duringFirst inside the first delivery only.
  explicit NestingWebContent(support::Trace& trace) : trace_(trace) {}
  void receiveEvent(const std::string&, const std::string& eventName, const nlohmann::json& data) override {
    trace_.add("event " + eventName + " " + data.dump());
    // std::exchange empties duringFirst before calling it, so the deliveries the nested call
    // causes do not run it again.
    if (duringFirst) std::exchange(duringFirst, nullptr)();
  }
  std::function<void()> duringFirst;

 private:
  support::Trace& trace_;
};

// Link b is handled inside a's first delivery. Its line is written right away, but its two events
// follow a's second delivery, so deliveries queue behind the one under way and do not interleave.
TEST(DynamicLinksPluginNestedLinks, ALinkHandledInsideAnotherLinksDeliveryFollowsItWithItsOwnURL) {
  support::Trace trace;
  support::CapturedOutput output(&trace);
  NestingWebContent web(trace);
  // The plugin is built here without load or a service double; handleUniversalLinkResult is called
  // directly.
  auto bridge = std::make_shared<bridge::Bridge>(web);
  auto plugin =
      std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge, "DynamicLinksPlugin", "DynamicLinksPlugin");
  // Two listeners: the nested link arrives between the first event's two deliveries.
  plugin->addEventListener("deepLinkOpen");
  plugin->addEventListener("deepLinkOpen");
  web.duringFirst = [&] {
    plugin->handleUniversalLinkResult(std::make_shared<dynamiclinks::DynamicLink>(url("https://example.com/b")),
                                      std::nullopt);
  };

  plugin->handleUniversalLinkResult(std::make_shared<dynamiclinks::DynamicLink>(url("https://example.com/a")),
                                    std::nullopt);

  EXPECT_THAT(trace.entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                           "event deepLinkOpen {\"url\":\"https://example.com/a\"}",
                                           "out: DynamicLinksPlugin.handleLink() - url: https://example.com/b",
                                           "event deepLinkOpen {\"url\":\"https://example.com/a\"}",
                                           "event deepLinkOpen {\"url\":\"https://example.com/b\"}",
                                           "event deepLinkOpen {\"url\":\"https://example.com/b\"}"));
}

// With the embedded service: it answers on the platform's worker.
class DynamicLinksPluginIncomingLinksEmbedded : public DynamicLinksPluginTest {
 protected:
  // No RecordingDynamicLinks here, so there are no service-call entries. The listener is added
  // before the trace is cleared.
  void SetUp() override {
    plugin->load();
    plugin->addEventListener("deepLinkOpen");
    trace.clear();
  }
  support::RecordingFirebase firebase{trace, true};
};

// The custom-scheme answer is given on the calling thread, so no wait is needed before checking.
TEST_F(DynamicLinksPluginIncomingLinksEmbedded, ACustomSchemeDynamicLinkBecomesAnEvent) {
  openURL(kCustomSchemeURL);
  EXPECT_THAT(entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
}

TEST_F(DynamicLinksPluginIncomingLinksEmbedded, AUniversalLinkIsAnsweredOnTheWorker) {
  universalLink("https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa");
  // The universal-link answer comes from the worker, so the test waits for it to go idle before
  // reading the trace.
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/a",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/a\"}"));
  auto threads = trace.threads();
  ASSERT_EQ(threads.size(), 2u);
  // Both entries come from one thread, and it is not the test's.
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[0], threads[1]);
}

// A short link the service does not know gives its error line and no event.
TEST_F(DynamicLinksPluginIncomingLinksEmbedded, AnUnknownShortLinkGivesTheServiceErrorLine) {
  universalLink("https://korvane.page.link/NoSuchLink");
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(), ElementsAre("out: handleUniversalLink -> error: Optional(\"Dynamic link not found\")"));
}

// A link on another domain gets the same refusal message as a refused answer from the double.
TEST_F(DynamicLinksPluginIncomingLinksEmbedded, ALinkOnAnotherDomainIsRefused) {
  universalLink("https://example.com/abc");
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(), ElementsAre(std::string("out: ") + kRefused));
}

// Once the plugin is gone, both kinds of notification and a payload-less post reach nothing, even
// after the worker has drained.
TEST_F(DynamicLinksPluginIncomingLinksEmbedded, APluginThatWentAwayIsReachedByNothing) {
  std::weak_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> weak = plugin;
  plugin.reset();
  // Right after load, nothing else holds the plugin.
  ASSERT_TRUE(weak.expired());
  openURL(kCustomSchemeURL);
  universalLink("https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa");
  post(bridge::BridgeOpenURLNotification, std::nullopt);
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(), IsEmpty());
}

}  // namespace
}  // namespace plugin_tests
