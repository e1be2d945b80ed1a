/*
 * Tests the shared application delegate proxy by observing the two bridge notifications on a fresh
 * NotificationCenter that an Override installs for the test's lifetime. Each test calls the
 * proxy's open-URL or continue-user-activity method, then checks the boolean answer, the order of
 * notification names in the trace and the object each one carried. A browsing-web activity with a
 * web page URL is posted as a universal link; every other activity is answered no and posts
 * nothing. The restoration handler is never invoked and is released before the call returns.
 */
#include "platform/bridge/ApplicationDelegateProxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/Notifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestURL.h"
#include "tests/support/Trace.h"

namespace {

using foundation::Dictionary;
using foundation::Notification;
using foundation::URL;
using foundation::Value;
using support::Trace;
using support::url;

// Adds each notification's name to the trace and keeps its object, so objects[i] is the payload of
// the i-th trace entry.
class NotificationRecorder {
 public:
  explicit NotificationRecorder(Trace& trace) : trace_(trace) {}
  void received(const Notification& notification) {
    trace_.add(std::string(notification.name));
    objects.push_back(notification.object);
  }
  // One entry per received notification, in arrival order; nullopt when a post carried no object.
  std::vector<std::optional<Value>> objects;

 private:
  Trace& trace_;
};

// The embedded proxy, posting on a fresh center that the test observes.
class ProxyTest : public ::testing::Test {
 protected:
  ProxyTest() {
    // Runs after every member is initialised, so the observed center is the one the override has
    // already installed.
    center.addObserver(recorder, &NotificationRecorder::received, bridge::BridgeOpenURLNotification, std::nullopt);
    center.addObserver(recorder, &NotificationRecorder::received, bridge::BridgeOpenUniversalLinkNotification,
                       std::nullopt);
  }

  // shared() answers one process-wide proxy, so every test here drives the same object; what each
  // test sees comes from its own fresh center and recorder.
  bridge::ApplicationDelegateProxy& proxy = bridge::ApplicationDelegateProxy::shared();
  std::shared_ptr<uikit::UIApplication> application = std::make_shared<uikit::UIApplication>();
  Trace trace;
  foundation::NotificationCenter center;
  // Declared after center, so it is destroyed before center and the override is undone while that
  // center still exists.
  foundation::NotificationCenter::Override override{center};
  std::shared_ptr<NotificationRecorder> recorder = std::make_shared<NotificationRecorder>(trace);
};

// A nullopt webpage leaves the activity without a web page URL, one of the cases the proxy
// refuses.
std::shared_ptr<uikit::NSUserActivity> activity(std::string_view type, std::optional<URL> webpage) {
  auto made = std::make_shared<uikit::NSUserActivity>(std::string(type));
  made->setWebpageURL(std::move(webpage));
  return made;
}

TEST_F(ProxyTest, OpenedURLIsPostedWithItsOptionsAndAnsweredYes) {
  uikit::OpenURLOptions options{
      {std::string(uikit::UIApplicationOpenURLOptionsSourceApplicationKey), "com.apple.mobilesafari"},
      {std::string(uikit::UIApplicationOpenURLOptionsOpenInPlaceKey), false}};
  const URL opened = url("com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fexample.com");

  EXPECT_TRUE(proxy.applicationOpenURLOptions(application, opened, options));

  // Exactly one entry: opening a URL posts a single notification and no universal link.
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{bridge::BridgeOpenURLNotification}));
  ASSERT_TRUE(recorder->objects.at(0).has_value());
  // The payload has two keys, "url" and "options", with the whole options map wrapped as one
  // Value.
  EXPECT_EQ(*recorder->objects[0], Value(Dictionary{{"url", opened}, {"options", Value(options)}}));
  // The URL travels as a URL, not as its text.
  EXPECT_NE(recorder->objects[0]->dictionary()->at("url").url(), nullptr);
}

// Passing {} still yields an "options" key holding an empty dictionary; the key is not left out.
TEST_F(ProxyTest, OpenedURLWithoutOptionsCarriesEmptyOptions) {
  const URL opened = url("https://korvane.page.link/abc");
  EXPECT_TRUE(proxy.applicationOpenURLOptions(application, opened, {}));
  ASSERT_EQ(recorder->objects.size(), 1u);
  EXPECT_EQ(*recorder->objects[0], Value(Dictionary{{"url", opened}, {"options", Value(Dictionary{})}}));
}

TEST_F(ProxyTest, BrowsingWebActivityIsPostedAsAUniversalLinkAndAnsweredYes) {
  const URL webpage = url("https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa");
  EXPECT_TRUE(proxy.applicationContinueUserActivityRestorationHandler(
      application, activity(uikit::NSUserActivityTypeBrowsingWeb, webpage), nullptr));

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{bridge::BridgeOpenUniversalLinkNotification}));
  ASSERT_TRUE(recorder->objects.at(0).has_value());
  // A universal link carries only "url", taken from the activity's web page URL.
  EXPECT_EQ(*recorder->objects[0], Value(Dictionary{{"url", webpage}}));
}

TEST_F(ProxyTest, OtherActivitiesAreAnsweredNoAndPostNothing) {
  struct Case {
    const char* name;
    std::shared_ptr<uikit::NSUserActivity> activity;
  };
  // Each case fails one condition: the type must equal NSUserActivityTypeBrowsingWeb exactly, case
  // included; a web page URL must be present; and the activity must not be null.
  const std::vector<Case> cases = {
      {"other type with a web page", activity("com.korvane.app.viewing", url("https://korvane.page.link/abc"))},
      {"browsing web without a web page", activity(uikit::NSUserActivityTypeBrowsingWeb, std::nullopt)},
      {"type differing only in case", activity("nsuseractivitytypebrowsingweb", url("https://korvane.page.link/abc"))},
      {"no activity", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(proxy.applicationContinueUserActivityRestorationHandler(application, c.activity, nullptr));
  }
  // Checked once after all cases because the trace is shared, so a post from any case would show
  // here.
  EXPECT_TRUE(trace.entries().empty());
}

TEST_F(ProxyTest, RestorationHandlerIsNeverCalledAndIsLetGoBeforeTheCallReturns) {
  const std::vector<std::shared_ptr<uikit::NSUserActivity>> activities = {
      activity(uikit::NSUserActivityTypeBrowsingWeb, url("https://korvane.page.link/abc")),
      activity("com.korvane.app.viewing", std::nullopt),
  };
  for (const auto& continued : activities) {
    SCOPED_TRACE(continued->activityType());
    // The handler owns this int, so watch expires only once the proxy has destroyed every copy of
    // the handler.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    bool called = false;
    uikit::RestorationHandler handler = [held = std::move(held),
                                         &called](const std::optional<uikit::RestorableObjects>&) { called = true; };
    proxy.applicationContinueUserActivityRestorationHandler(application, continued, std::move(handler));
    // Checked straight after the call, so the handler was released before the call returned, not
    // later.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(called);
  }
}

TEST_F(ProxyTest, NotificationsArePostedOnTheCallingThread) {
  proxy.applicationOpenURLOptions(application, url("https://korvane.page.link/abc"), {});
  proxy.applicationContinueUserActivityRestorationHandler(
      application, activity(uikit::NSUserActivityTypeBrowsingWeb, url("https://korvane.page.link/abc")), nullptr);
  // Both posts carry the test thread's id, so neither was moved to another thread or queue.
  EXPECT_EQ(trace.threads(), (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
}

}  // namespace
