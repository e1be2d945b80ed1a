// Where opened URLs and continued user activities go: the Facebook SDK's reporter and hook
// first, the bridge's proxy for whatever Facebook does not claim; and how long the system's
// restoration handler lives once the proxy holds the forwarding one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app-shell/AppShellHarness.h"

#ifndef KORVANE_FACEBOOK_APP_ID
#error "the test needs the build's Facebook application identifier"
#endif

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The build's Facebook app ID. It appears in the reporter's configure entry and in the scheme of
// Facebook's own authorize URL.
const std::string appID = KORVANE_FACEBOOK_APP_ID;
// The option keys are held as std::string so they can serve as keys in the options the cases
// build.
const std::string sourceKey(uikit::UIApplicationOpenURLOptionsSourceApplicationKey);
const std::string annotationKey(uikit::UIApplicationOpenURLOptionsAnnotationKey);
const std::string openInPlaceKey(uikit::UIApplicationOpenURLOptionsOpenInPlaceKey);

// The three reporter entries that must come first for every opened URL: configure with no
// networker, no reporter and the build's app ID; enable; then hand the URL over.
std::vector<std::string> reporterEntries(const std::string& url) {
  return {"facebook.aem.configure networker=none appID=" + appID + " reporter=none", "facebook.aem.enable",
          "facebook.aem.handleURL " + url};
}

// The expected hook entry, with source and annotation rendered as the hook reads them and "none"
// where it reads nothing.
std::string hookEntry(const std::string& url, const std::string& source, const std::string& annotation) {
  return "facebook.openURLHook url=" + url + " source=" + source + " annotation=" + annotation;
}

// The entry holds the options' full debug description, so it matches only when the proxy got every
// option unchanged.
std::string proxyEntry(const std::string& url, const uikit::OpenURLOptions& options) {
  return "proxy.openURL url=" + url + " options=" + foundation::Value(options).debugDescription();
}

// The first list is taken by value, so the caller's list stays as it was.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The ID must be exactly 15 characters and each must be a decimal digit; the message prints the ID
// when a character fails.
TEST(AppDelegate, BuildSuppliesAFifteenDigitFacebookAppID) {
  ASSERT_EQ(appID.size(), 15u);
  for (char c : appID) EXPECT_TRUE(c >= '0' && c <= '9') << appID;
}

// The source counts only when it is text: a number, a URL or null gives "none", while empty text
// gives a quoted "". Any annotation value that is present is reported, including null and false;
// only a missing key gives "none". Whatever the hook reads, the proxy gets all the options, other
// keys included.
TEST(AppDelegate, OpenedURLReadsSourceAndAnnotationAndPassesEveryOptionOn) {
  struct Case {
    const char* name;
    uikit::OpenURLOptions options;
    const char* source;
    std::string annotation;
  };
  const foundation::Dictionary annotationDictionary{{"campaign", "spring"}, {"depth", 2}};
  const std::vector<Case> cases = {
      {"empty options", {}, "none", "none"},
      {"source text", {{sourceKey, "com.apple.mobilesafari"}}, "\"com.apple.mobilesafari\"", "none"},
      {"source empty text", {{sourceKey, ""}}, "\"\"", "none"},
      {"source number", {{sourceKey, 42}, {annotationKey, "kept"}}, "none", "\"kept\""},
      {"source URL is no text", {{sourceKey, support::url("https://example.com/app")}}, "none", "none"},
      {"source null", {{sourceKey, foundation::Value()}}, "none", "none"},
      {"annotation dictionary",
       {{annotationKey, annotationDictionary}},
       "none",
       foundation::Value(annotationDictionary).debugDescription()},
      {"annotation text", {{annotationKey, "from the share sheet"}}, "none", "\"from the share sheet\""},
      {"annotation present but null", {{annotationKey, foundation::Value()}}, "none", "null"},
      {"annotation number", {{annotationKey, 7}}, "none", "7"},
      {"other keys only", {{openInPlaceKey, true}, {"VendorKey", foundation::Array{1, "two"}}}, "none", "none"},
      {"both keys and others",
       {{sourceKey, "com.korvane.other"}, {annotationKey, false}, {openInPlaceKey, true}},
       "\"com.korvane.other\"",
       "false"},
  };
  const std::string link = "korvane://google/link?deep_link_id=https%3A%2F%2Fkorvane.page%2Fitem";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::Harness h;
    // Facebook declines and the proxy answers yes, so the delegate's yes can only come from the
    // proxy.
    h.facebook.openURLHookAnswer = false;
    h.proxy.openURLAnswer = true;

    bool answer = h.delegate->applicationOpenURLOptions(h.application, support::url(link), c.options);

    EXPECT_TRUE(answer);
    EXPECT_EQ(h.entries(),
              concat(reporterEntries(link), {hookEntry(link, c.source, c.annotation), proxyEntry(link, c.options)}));
    ASSERT_TRUE(h.proxy.optionsSeen.has_value());
    EXPECT_EQ(*h.proxy.optionsSeen, c.options);
  }
}

// When the hook claims the URL, the delegate answers yes with no proxy entry, and the proxy never
// sees the options, even though it would have answered no.
TEST(AppDelegate, OpenedURLClaimedByFacebookNeverReachesTheProxy) {
  apptest::Harness h;
  h.facebook.openURLHookAnswer = true;
  h.proxy.openURLAnswer = false;
  const std::string link = "fb" + appID + "://authorize#access_token=abc";
  const uikit::OpenURLOptions options{{sourceKey, "com.facebook.Facebook"}};

  bool answer = h.delegate->applicationOpenURLOptions(h.application, support::url(link), options);

  EXPECT_TRUE(answer);
  EXPECT_EQ(h.entries(), concat(reporterEntries(link), {hookEntry(link, "\"com.facebook.Facebook\"", "none")}));
  EXPECT_FALSE(h.proxy.optionsSeen.has_value());
}

// For a URL Facebook does not claim, the delegate's answer is the proxy's, whether yes or no.
TEST(AppDelegate, OpenedURLNotClaimedByFacebookAnswersWhatTheProxyAnswers) {
  for (bool proxyAnswer : {true, false}) {
    SCOPED_TRACE(proxyAnswer ? "proxy answers yes" : "proxy answers no");
    apptest::Harness h;
    h.facebook.openURLHookAnswer = false;
    h.proxy.openURLAnswer = proxyAnswer;

    bool answer = h.delegate->applicationOpenURLOptions(h.application, support::url("https://korvane.com/x"), {});

    EXPECT_EQ(answer, proxyAnswer);
    EXPECT_TRUE(h.proxy.optionsSeen.has_value());
  }
}

// Every URL repeats configure and enable before the hand-over, not only the first, and the full
// sequence of hook and proxy runs again for the second URL; nothing is written to output.
TEST(AppDelegate, EachOpenedURLConfiguresEnablesAndHandsOverBeforeTheHook) {
  apptest::Harness h;
  h.facebook.openURLHookAnswer = false;
  const std::string first = "korvane://google/link?deep_link_id=a";
  const std::string second = "mailto:someone@korvane.com";

  h.delegate->applicationOpenURLOptions(h.application, support::url(first), {});
  h.delegate->applicationOpenURLOptions(h.application, support::url(second), {});

  std::vector<std::string> expected = reporterEntries(first);
  expected.push_back(hookEntry(first, "none", "none"));
  expected.push_back(proxyEntry(first, {}));
  expected = concat(expected, reporterEntries(second));
  expected.push_back(hookEntry(second, "none", "none"));
  expected.push_back(proxyEntry(second, {}));
  EXPECT_EQ(h.entries(), expected);
  EXPECT_EQ(h.output.text(), "");
}

// A restorable object the test can tell apart from another by identity.
class Restorable final : public uikit::UIUserActivityRestoring {
 public:
  void restoreUserActivityState(const std::shared_ptr<uikit::NSUserActivity>&) override {}
};

// The system's handler as a test sees it: every call recorded on the trace, the objects kept
// to compare identities afterwards.
struct SystemHandler {
  // The test's trace; handler() captures its address, so the trace must outlive every handler
  // copy.
  support::Trace& trace;
  // The list is shared, so every copy of the handler appends to the list the test reads, wherever
  // the copies were moved.
  std::shared_ptr<std::vector<std::optional<uikit::RestorableObjects>>> received =
      std::make_shared<std::vector<std::optional<uikit::RestorableObjects>>>();

  // The handler captures the trace pointer and the shared list, not this struct. It traces
  // "system.restore N objects" or "none" and then keeps what it got.
  uikit::RestorationHandler handler() const {
    support::Trace* t = &trace;
    auto calls = received;
    return [t, calls](std::optional<uikit::RestorableObjects> objects) {
      t->add("system.restore " + (objects ? std::to_string(objects->size()) + " objects" : std::string("none")));
      calls->push_back(std::move(objects));
    };
  }
};

// A web-browsing activity whose webpage URL is the given page.
std::shared_ptr<uikit::NSUserActivity> browsingActivity(const std::string& page) {
  auto activity = std::make_shared<uikit::NSUserActivity>(std::string(uikit::NSUserActivityTypeBrowsingWeb));
  activity->setWebpageURL(support::url(page));
  return activity;
}

// Every activity type, with or without a page and even an empty type, goes only to the proxy: one
// trace entry, the same activity object, and the proxy's answer as the delegate's. The proxy
// receives a restoration handler, but the system's handler is not called during the call.
TEST(AppDelegate, UserActivityOfAnyTypeGoesToTheProxyAlone) {
  struct Case {
    std::string type;
    bool withPage;
    bool proxyAnswer;
  };
  const Case cases[] = {
      {std::string(uikit::NSUserActivityTypeBrowsingWeb), true, true},
      {std::string(uikit::NSUserActivityTypeBrowsingWeb), false, false},
      {"com.korvane.handoff.reading", true, true},
      {"com.korvane.handoff.reading", false, false},
      {"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type '" + c.type + "'" + (c.withPage ? " with page" : " without page"));
    apptest::Harness h;
    h.proxy.continueAnswer = c.proxyAnswer;
    auto activity = std::make_shared<uikit::NSUserActivity>(c.type);
    if (c.withPage) activity->setWebpageURL(support::url("https://korvane.page.link/abc"));
    SystemHandler system{h.trace};

    bool answer =
        h.delegate->applicationContinueUserActivityRestorationHandler(h.application, activity, system.handler());

    EXPECT_EQ(answer, c.proxyAnswer);
    EXPECT_THAT(h.entries(), ElementsAre("proxy.continueUserActivity type=" + c.type));
    EXPECT_EQ(h.proxy.activitySeen, activity);
    ASSERT_TRUE(h.proxy.activitySeen);
    EXPECT_EQ(h.proxy.activitySeen->webpageURL(), activity->webpageURL());
    EXPECT_TRUE(static_cast<bool>(h.proxy.restorationHandler));
    EXPECT_THAT(*system.received, IsEmpty());
  }
}

// A browsing activity continued with the system's handler: the proxy holds the forwarding
// handler, and the system's has not been called yet.
class AppDelegateRestoration : public ::testing::Test {
 protected:
  // Each test in this fixture starts after one continued activity, with the proxy holding the
  // forwarding handler and the system's handler not yet called.
  void SetUp() override {
    h.delegate->applicationContinueUserActivityRestorationHandler(
        h.application, browsingActivity("https://korvane.page.link/abc"), system.handler());
  }

  apptest::Harness h;
  // This member is declared after the harness, so it is built after it and can bind to the
  // harness's trace.
  SystemHandler system{h.trace};
};

// The marker entry added before the call shows the system is reached only when the proxy calls the
// forwarding handler. The objects must arrive as the same pointers in the same order.
TEST_F(AppDelegateRestoration, RestorationCallAfterTheCallbackReachesTheSystemWithTheSameObjects) {
  h.trace.add("callback answered");
  const uikit::RestorableObjects objects{std::make_shared<Restorable>(), std::make_shared<Restorable>()};

  h.proxy.restorationHandler(objects);

  EXPECT_THAT(h.entries(), ElementsAre("proxy.continueUserActivity type=NSUserActivityTypeBrowsingWeb",
                                       "callback answered", "system.restore 2 objects"));
  ASSERT_EQ(system.received->size(), 1u);
  ASSERT_TRUE(system.received->front().has_value());
  EXPECT_EQ(*system.received->front(), objects);
}

// None given by the proxy must reach the system as none.
TEST_F(AppDelegateRestoration, RestorationCallWithNoneReachesTheSystemWithNone) {
  h.proxy.restorationHandler(std::nullopt);

  ASSERT_EQ(system.received->size(), 1u);
  EXPECT_FALSE(system.received->front().has_value());
}

// An empty list must stay a present, empty list.
TEST_F(AppDelegateRestoration, RestorationCallWithAnEmptyListIsNotTurnedIntoNone) {
  h.proxy.restorationHandler(uikit::RestorableObjects{});

  ASSERT_EQ(system.received->size(), 1u);
  ASSERT_TRUE(system.received->front().has_value());
  EXPECT_THAT(*system.received->front(), IsEmpty());
}

// The forwarding handler can be called more than once, and each call reaches the system in order.
TEST_F(AppDelegateRestoration, EveryRestorationCallReachesTheSystem) {
  const uikit::RestorableObjects objects{std::make_shared<Restorable>()};

  h.proxy.restorationHandler(objects);
  h.proxy.restorationHandler(std::nullopt);

  EXPECT_THAT(h.entries(), ElementsAre("proxy.continueUserActivity type=NSUserActivityTypeBrowsingWeb",
                                       "system.restore 1 objects", "system.restore none"));
  ASSERT_EQ(system.received->size(), 2u);
  EXPECT_EQ((*system.received)[0], objects);
  EXPECT_FALSE((*system.received)[1].has_value());
}

// This test moves the handler out and clears the proxy's copy, then calls the handler on a worker
// thread. The system's entry must be traced on that worker, so forwarding does not switch threads.
TEST_F(AppDelegateRestoration, RestorationCallFromAnotherThreadReachesTheSystemOnThatThread) {
  uikit::RestorationHandler forwarding = std::move(h.proxy.restorationHandler);
  h.proxy.restorationHandler = nullptr;
  std::thread::id workerId;

  std::thread worker([&forwarding, &workerId] {
    workerId = std::this_thread::get_id();
    forwarding(std::nullopt);
  });
  worker.join();

  EXPECT_THAT(h.entries(),
              ElementsAre("proxy.continueUserActivity type=NSUserActivityTypeBrowsingWeb", "system.restore none"));
  std::vector<std::thread::id> threads = h.trace.threads();
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], workerId);
  EXPECT_NE(workerId, std::this_thread::get_id());
}

// The captured int stands in for what the system handler keeps alive; its weak token shows whether
// any copy of the handler survives. Once the block ends, only the proxy's forwarding handler can
// hold it. Calling that handler must not release it, but clearing it must.
TEST(AppDelegate, SystemRestorationHandlerLivesExactlyAsLongAsTheProxyKeepsTheForwardingOne) {
  apptest::Harness h;
  std::weak_ptr<int> token;
  {
    auto held = std::make_shared<int>(0);
    token = held;
    // Each call increments the captured int, so the later value of 1 means exactly one call.
    uikit::RestorationHandler system = [held](const std::optional<uikit::RestorableObjects>&) { ++*held; };
    h.delegate->applicationContinueUserActivityRestorationHandler(
        h.application, browsingActivity("https://korvane.page.link/abc"), system);
  }
  ASSERT_FALSE(token.expired()) << "released while the proxy still holds the forwarding handler";

  h.proxy.restorationHandler(std::nullopt);
  ASSERT_FALSE(token.expired()) << "released by being called";
  EXPECT_EQ(*token.lock(), 1);

  h.proxy.restorationHandler = nullptr;
  EXPECT_TRUE(token.expired()) << "kept alive after the proxy let the forwarding handler go";
}

// A system handler dropped without being called must be released without any call and without any
// trace entry beyond the continue.
TEST(AppDelegate, SystemRestorationHandlerDroppedUncalledIsNeverCalled) {
  apptest::Harness h;
  std::weak_ptr<int> token;
  int calls = 0;
  {
    auto held = std::make_shared<int>(0);
    token = held;
    uikit::RestorationHandler system = [held, &calls](const std::optional<uikit::RestorableObjects>&) { ++calls; };
    h.delegate->applicationContinueUserActivityRestorationHandler(
        h.application, browsingActivity("https://korvane.page.link/abc"), system);
  }
  ASSERT_FALSE(token.expired());

  h.proxy.restorationHandler = nullptr;

  EXPECT_TRUE(token.expired());
  EXPECT_EQ(calls, 0);
  EXPECT_THAT(h.entries(), ElementsAre("proxy.continueUserActivity type=NSUserActivityTypeBrowsingWeb"));
}

// This test uses its own proxy and trace with no harness. The delegate is destroyed at the end of
// the block, yet the forwarding handler must still reach the system afterwards.
TEST(AppDelegate, ForwardingHandlerOutlivesTheDelegate) {
  support::Trace trace;
  support::RecordingProxy proxy{trace};
  SystemHandler system{trace};
  {
    auto delegate = std::make_shared<App::AppDelegate>();
    delegate->applicationContinueUserActivityRestorationHandler(
        std::make_shared<uikit::UIApplication>(), browsingActivity("https://korvane.page.link/abc"), system.handler());
  }

  proxy.restorationHandler(std::nullopt);

  EXPECT_THAT(trace.entries(),
              ElementsAre("proxy.continueUserActivity type=NSUserActivityTypeBrowsingWeb", "system.restore none"));
}

}  // namespace
