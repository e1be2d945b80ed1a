#include "host/Host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "CapturedOutput.h"
#include "Doubles.h"
#include "Trace.h"
#include "foundation/NotificationCenter.h"
#include "foundation/WorkQueue.h"

namespace {

using ::testing::ElementsAre;

// Records every callback the host delivers.
class RecordingDelegate final : public uikit::UIApplicationDelegate {
 public:
  explicit RecordingDelegate(support::Trace& trace) : trace_(trace) {}

  bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>&,
                                                const std::optional<uikit::LaunchOptions>& options) override {
    trace_.add("launch " + (options ? foundation::Value(*options).debugDescription() : std::string("none")));
    return true;
  }
  void applicationDidBecomeActive(const std::shared_ptr<uikit::UIApplication>&) override { trace_.add("becomeActive"); }
  void applicationWillResignActive(const std::shared_ptr<uikit::UIApplication>&) override {
    trace_.add("resignActive");
  }
  void applicationDidEnterBackground(const std::shared_ptr<uikit::UIApplication>&) override {
    trace_.add("enterBackground");
  }
  void applicationWillEnterForeground(const std::shared_ptr<uikit::UIApplication>&) override {
    trace_.add("enterForeground");
  }
  void applicationWillTerminate(const std::shared_ptr<uikit::UIApplication>&) override { trace_.add("terminate"); }
  bool applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>&, const foundation::URL& url,
                                 const uikit::OpenURLOptions& options) override {
    trace_.add("openURL " + url.absoluteString() + " " + foundation::Value(options).debugDescription());
    return false;
  }
  bool applicationContinueUserActivityRestorationHandler(const std::shared_ptr<uikit::UIApplication>&,
                                                         const std::shared_ptr<uikit::NSUserActivity>& activity,
                                                         const uikit::RestorationHandler&) override {
    trace_.add("continueUserActivity " + activity->activityType() + " " +
               (activity->webpageURL() ? activity->webpageURL()->absoluteString() : std::string("none")));
    return false;
  }

 private:
  support::Trace& trace_;
};

class HostTest : public ::testing::Test {
 protected:
  // Plays `scenario` on a fresh host and answers its exit status.
  int play(const std::string& scenario) {
    host::Host host(std::make_shared<uikit::UIApplication>(), std::make_shared<RecordingDelegate>(trace), webLog);
    std::istringstream in(scenario);
    return host.play(in);
  }

  support::Trace trace;
  support::CapturedOutput errors{nullptr, foundation::Stream::standardError};
  support::RecordingTracking tracking{trace};
  foundation::NotificationCenter center;
  foundation::NotificationCenter::Override centerOverride{center};
  std::ostringstream webLog;
};

TEST_F(HostTest, FirstStepThatIsNotLaunchIsLaunchedWithoutOptionsFirst) {
  EXPECT_EQ(play("{\"becomeActive\": {}}\n"), 0);
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "becomeActive", "terminate"));
}

TEST_F(HostTest, EachStepReachesItsCallback) {
  EXPECT_EQ(play(R"({"launch": {"options": {"UIApplicationLaunchOptionsURLKey": "x", "n": 2}}}
{"becomeActive": {}}
{"resignActive": {}}
{"enterBackground": {}}
{"enterForeground": {}}
{"openURL": {"url": "com.korvane.app://a", "options": {"UIApplicationOpenURLOptionsSourceApplicationKey": "com.apple.mobilesafari"}}}
{"continueUserActivity": {"webpageURL": "https://korvane.page.link/abc"}}
{"continueUserActivity": {"activityType": "com.korvane.edit"}}
{"trackingAnswer": "authorized"}
{"trackingAnswer": 7}
{"terminate": {}}
)"),
            0);
  EXPECT_THAT(
      trace.entries(),
      ElementsAre(
          "tracking.setAnswer 0", R"(launch {"UIApplicationLaunchOptionsURLKey": "x", "n": 2})", "becomeActive",
          "resignActive", "enterBackground", "enterForeground",
          R"(openURL com.korvane.app://a {"UIApplicationOpenURLOptionsSourceApplicationKey": "com.apple.mobilesafari"})",
          "continueUserActivity NSUserActivityTypeBrowsingWeb https://korvane.page.link/abc",
          "continueUserActivity com.korvane.edit none", "tracking.setAnswer 3", "tracking.setAnswer 7", "terminate"));
  EXPECT_EQ(errors.text(), "");
}

TEST_F(HostTest, BadLinesAreReportedWithTheirNumberAndTheRestStillRuns) {
  EXPECT_EQ(play(R"(# a comment

not json
["launch"]
{"launch": {}, "becomeActive": {}}
{"jump": {}}
{"openURL": {"url": "a b"}}
{"openURL": {"url": 42}}
{"openURL": {}}
{"openURL": {"url": "x:y", "options": []}}
{"continueUserActivity": {"webpageURL": ""}}
{"trackingAnswer": "maybe"}
{"trackingAnswer": -1}
{"becomeActive": {"now": true}}
{"becomeActive": []}
{"listen": {"plugin": "NoSuchPlugin", "event": "e"}}
{"call": {"plugin": "P", "method": "m", "id": "seven"}}
{"launch": {}}
{"becomeActive": {}}
)"),
            1);
  EXPECT_EQ(errors.text(),
            "scenario:3: the line is not JSON\n"
            "scenario:4: a step is an object with one key, the step's name\n"
            "scenario:5: a step is an object with one key, the step's name\n"
            "scenario:6: unknown step \"jump\"\n"
            "scenario:7: openURL: \"url\" is not a URL: \"a b\"\n"
            "scenario:8: openURL: \"url\" must be text\n"
            "scenario:9: openURL: \"url\" is missing\n"
            "scenario:10: openURL: \"options\" must be an object\n"
            "scenario:11: continueUserActivity: \"webpageURL\" is not a URL: \"\"\n"
            "scenario:12: trackingAnswer: the answer must be \"authorized\", \"denied\", \"restricted\", "
            "\"notDetermined\" or a non-negative whole number\n"
            "scenario:13: trackingAnswer: the answer must be \"authorized\", \"denied\", \"restricted\", "
            "\"notDetermined\" or a non-negative whole number\n"
            "scenario:14: becomeActive: unknown key \"now\"\n"
            "scenario:15: becomeActive: the argument must be an object\n"
            "scenario:16: listen: there is no plugin \"NoSuchPlugin\"\n"
            "scenario:17: call: \"id\" must be a whole number\n"
            "scenario:18: launch: the app has already launched\n");
  // The listen step launched the app; the last line still ran.
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "becomeActive", "terminate"));
}

TEST_F(HostTest, LinesAfterTerminateAreErrors) {
  EXPECT_EQ(play("{\"terminate\": {}}\n{\"becomeActive\": {}}\n"), 1);
  EXPECT_EQ(errors.text(), "scenario:2: the app has terminated; the step is not played\n");
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "terminate"));
}

TEST_F(HostTest, AnEmptyScenarioLaunchesAndTerminates) {
  EXPECT_EQ(play(""), 0);
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "terminate"));
}

TEST_F(HostTest, TerminateWaitsForQueuedCompletionsFirst) {
  host::Host host(std::make_shared<uikit::UIApplication>(), std::make_shared<RecordingDelegate>(trace), webLog);
  ASSERT_TRUE(host.playLine("{\"launch\": {}}", 1));
  foundation::WorkQueue::platform().async([this] { trace.add("completion"); });
  ASSERT_TRUE(host.playLine("{\"terminate\": {}}", 2));
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "completion", "terminate"));
}

TEST_F(HostTest, CallsToUnknownPluginsAreRejectedWithTheLineNumberAsDefaultId) {
  EXPECT_EQ(play("{\"launch\": {}}\n"
                 "{\"call\": {\"plugin\": \"Camera\", \"method\": \"takePhoto\"}}\n"
                 "{\"call\": {\"plugin\": \"Camera\", \"method\": \"takePhoto\", \"id\": 99}}\n"),
            0);
  EXPECT_EQ(webLog.str(),
            "{\"reject\":{\"id\":2,\"message\":\"Camera.takePhoto() is not implemented\"}}\n"
            "{\"reject\":{\"id\":99,\"message\":\"Camera.takePhoto() is not implemented\"}}\n");
}

}  // namespace
