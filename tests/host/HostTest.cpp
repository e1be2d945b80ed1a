/*
 * Unit tests for host::Host, which plays a scenario of JSON lines, one step per line, against an
 * application delegate. A RecordingDelegate writes each delegate callback into a shared
 * support::Trace, and the fixture's RecordingTracking writes tracking answers into that same
 * trace. Each test can therefore check one ordered list of everything the host delivered. Reports
 * are read from captured standard error, and the web log, which the fixture points at standard
 * output, from captured standard output. Each play call builds a fresh Host over the same trace,
 * captures and web log.
 */
#include "platform/host/Host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bridge/Plugin.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkQueue.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/Doubles.h"
#include "tests/support/Trace.h"

namespace {

using ::testing::ElementsAre;

// Records every callback the host delivers.
class RecordingDelegate final : public uikit::UIApplicationDelegate {
 public:
  // Holds the trace by reference, so the fixture's trace must outlive every host that keeps this
  // delegate.
  explicit RecordingDelegate(support::Trace& trace) : trace_(trace) {}

  bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>&,
                                                const std::optional<uikit::LaunchOptions>& options) override {
    // Absent options give "launch none". The expectations show both an implicit launch and
    // {"launch": {}} arriving this way, while given options are printed as their debug
    // description.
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
    // Joins the URL's absolute string and the options' debug description with single spaces, the
    // form the EachStep expectations spell out.
    trace_.add("openURL " + std::string(url.absoluteString()) + " " + foundation::Value(options).debugDescription());
    // Answers false; the tests look only at the trace, never at whether the URL was taken.
    return false;
  }
  bool applicationContinueUserActivityRestorationHandler(const std::shared_ptr<uikit::UIApplication>&,
                                                         const std::shared_ptr<uikit::NSUserActivity>& activity,
                                                         const uikit::RestorationHandler&) override {
    // The activity type comes first, and a missing webpage URL is written as "none". A step with
    // only an activityType gives "<type> none", and one with only a webpageURL shows the
    // browsing-web type the host filled in.
    trace_.add("continueUserActivity " + activity->activityType() + " " +
               (activity->webpageURL() ? std::string(activity->webpageURL()->absoluteString()) : std::string("none")));
    return false;
  }

 private:
  support::Trace& trace_;
};

// A plugin whose methods let their calls go without answering them.
class DroppingPlugin final : public bridge::Plugin, public bridge::BridgedPlugin {
 public:
  using bridge::Plugin::Plugin;
  // The identifier and the JS name are both the name scenarios give as "plugin".
  std::string identifier() const override { return "DroppingPlugin"; }
  std::string jsName() const override { return "DroppingPlugin"; }
  std::vector<bridge::PluginMethod> pluginMethods() const override;
  // Takes the call and returns without resolving or rejecting it, so the call is let go
  // unanswered.
  void drop(const std::shared_ptr<bridge::PluginCall>&) {}
};

// Registers two method names on the one handler: "drop" as a promise method, whose caller waits
// for an answer, and "forget" with no return type, whose caller waits for none. The let-go test
// expects a report only for "drop".
const bridge::PluginClass<DroppingPlugin> droppingPlugin{
    "DroppingPlugin",
    {{"drop", &DroppingPlugin::drop, bridge::PluginReturnType::promise},
     {"forget", &DroppingPlugin::drop, bridge::PluginReturnType::none}}};

// Answers the methods registered in droppingPlugin, so that registration is the one place where
// names and return types are set.
std::vector<bridge::PluginMethod> DroppingPlugin::pluginMethods() const { return droppingPlugin.methods(); }

// Members are built in declaration order. Both captures are therefore in place before the web log
// is made and before any host runs, and the override goes away before the center it names.
class HostTest : public ::testing::Test {
 protected:
  // Plays `scenario` on a fresh host and answers its exit status.
  int play(const std::string& scenario) {
    // A new host on each call, so having launched or terminated never carries between plays, while
    // the trace and captures do.
    host::Host host(std::make_shared<uikit::UIApplication>(), std::make_shared<RecordingDelegate>(trace), webLog);
    return host.play(scenario);
  }

  // Shared by the delegate and RecordingTracking, so callbacks and tracking answers interleave in
  // one list.
  support::Trace trace;
  // Captures what the host reports on standard error for the whole test; rows that need only their
  // own reports open a nested capture.
  support::CapturedOutput errors{nullptr, foundation::Stream::standardError};
  // The web log goes to standard output here, which nothing else in these tests writes to.
  support::CapturedOutput webLogLines{nullptr, foundation::Stream::standardOutput};
  // Writes to standard output under the label "standard output", so its lines land in webLogLines.
  std::shared_ptr<host::WebLog> webLog =
      std::make_shared<host::WebLog>(foundation::Stream::standardOutput, "standard output");
  // Adds a "tracking.setAnswer N" entry to the trace; every play starts with "tracking.setAnswer
  // 0", before the launch entry.
  support::RecordingTracking tracking{trace};
  foundation::NotificationCenter center;
  // Holds an override with this fixture's own center for as long as the fixture lives.
  foundation::NotificationCenter::Override centerOverride{center};
};

// A scenario that begins with another step gets a launch with no options before it, and a play
// that ends without a terminate step terminates anyway, so four entries surround the one step.
TEST_F(HostTest, FirstStepThatIsNotLaunchIsLaunchedWithoutOptionsFirst) {
  EXPECT_EQ(play("{\"becomeActive\": {}}\n"), 0);
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "becomeActive", "terminate"));
}

// One line per step kind, each with an argument that shows in the trace. A named tracking answer
// and a bare number both end as setAnswer calls, and the number 7 passes through unchanged.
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
  // Launch options keep their key order and values, and there is no extra implicit launch because
  // the first step is launch itself.
  EXPECT_THAT(
      trace.entries(),
      ElementsAre(
          "tracking.setAnswer 0", R"(launch {"UIApplicationLaunchOptionsURLKey": "x", "n": 2})", "becomeActive",
          "resignActive", "enterBackground", "enterForeground",
          R"(openURL com.korvane.app://a {"UIApplicationOpenURLOptionsSourceApplicationKey": "com.apple.mobilesafari"})",
          "continueUserActivity NSUserActivityTypeBrowsingWeb https://korvane.page.link/abc",
          "continueUserActivity com.korvane.edit none", "tracking.setAnswer 3", "tracking.setAnswer 7", "terminate"));
  // A clean run reports nothing on standard error and exits 0.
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
  // Reports follow line order and name the step before the message. Both trackingAnswer lines
  // share one message, whether the text is unknown or the number is negative.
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
            "scenario:17: call: \"id\" must be a whole number in the 64-bit range\n"
            "scenario:18: launch: the app has already launched\n");
  // The listen step launched the app; the last line still ran.
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "becomeActive", "terminate"));
}

// Builds depth opening brackets, then depth closing ones; for example, depth 2 gives "[[]]".
std::string nestedArrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each row's lines are reported as given, and a line after them still runs.
TEST_F(HostTest, ReportedLinesNameTheirNumberAndLaterLinesStillRun) {
  // name labels the row in failures, lines is the text played before the appended becomeActive,
  // and report is the exact standard error the row must produce.
  struct Case {
    std::string name;
    std::string lines;
    std::string report;
  };
  // Every depth report ends this way, after naming where the value sits: a key, "options" or the
  // argument itself.
  const std::string tooDeep = " is nested deeper than 512\n";
  // 100,000 bytes, far past the 200-byte cut applied to echoed names, keys, URLs and plugin names.
  const std::string longName(100000, 'a');
  // One byte, then two-byte sequences: the 201st byte continues a sequence.
  std::string accented = "x";
  // Bytes 1 to 199 are "x" plus 99 whole pairs, and byte 200 begins the 100th pair, so the
  // expected text stops at 199 bytes rather than 200.
  for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";
  // The depth limit counts the enclosing object, so 512 arrays under a key of options make 513
  // levels and fail, while the bare argument needs 513 arrays to fail. The id range is signed
  // 64-bit, and one past either end or a huge float is refused. A NUL anywhere, or any non-space
  // text after the step's object, makes the line not JSON. Echoed text is cut at 200 bytes plus
  // "...", the URL row keeping "a b" plus 197 more bytes. Control characters are escaped so the
  // report stays on one line.
  const std::vector<Case> cases = {
      {"call options 100,000 deep",
       R"({"call": {"plugin": "P", "method": "m", "options": {"a": )" + nestedArrays(100000) + "}}}",
       "scenario:1: call: \"options\"" + tooDeep},
      {"launch options 10,000 deep", R"({"launch": {"options": {"a": )" + nestedArrays(10000) + "}}}",
       "scenario:1: launch: \"options\"" + tooDeep},
      {"openURL options 10,000 deep", R"({"openURL": {"url": "x:y", "options": {"a": )" + nestedArrays(10000) + "}}}",
       "scenario:1: openURL: \"options\"" + tooDeep},
      {"options one level past the limit", R"({"launch": {"options": {"a": )" + nestedArrays(512) + "}}}",
       "scenario:1: launch: \"options\"" + tooDeep},
      {"an argument that is too deep itself", R"({"trackingAnswer": )" + nestedArrays(513) + "}",
       "scenario:1: trackingAnswer: the argument" + tooDeep},
      {"a deep value under a key the step does not know", R"({"settle": {"x": )" + nestedArrays(600) + "}}",
       "scenario:1: settle: \"x\"" + tooDeep},
      {"id above the signed range", R"({"call": {"plugin": "P", "method": "m", "id": 9223372036854775808}})",
       "scenario:1: call: \"id\" must be a whole number in the 64-bit range\n"},
      {"id below the signed range", R"({"call": {"plugin": "P", "method": "m", "id": -9223372036854775809}})",
       "scenario:1: call: \"id\" must be a whole number in the 64-bit range\n"},
      {"id that is a large float", R"({"call": {"plugin": "P", "method": "m", "id": 1e30}})",
       "scenario:1: call: \"id\" must be a whole number in the 64-bit range\n"},
      {"NUL, then more text", std::string("{\"becomeActive\": {}}\0{\"jump\": {}}", 33),
       "scenario:1: the line is not JSON\n"},
      {"NUL at the end", std::string("{\"becomeActive\": {}}\0", 21), "scenario:1: the line is not JSON\n"},
      {"text after the step", R"({"becomeActive": {}} {"jump": {}})", "scenario:1: the line is not JSON\n"},
      {"unknown step", R"({"jump": {}})", "scenario:1: unknown step \"jump\"\n"},
      {"a long step name is cut", "{\"" + longName + "\": {}}",
       "scenario:1: unknown step \"" + longName.substr(0, 200) + "...\"\n"},
      {"a cut never splits a UTF-8 sequence", "{\"" + accented + "\": {}}",
       "scenario:1: unknown step \"" + accented.substr(0, 199) + "...\"\n"},
      {"a long key is cut", R"({"becomeActive": {")" + longName + R"(": 1}})",
       "scenario:1: becomeActive: unknown key \"" + longName.substr(0, 200) + "...\"\n"},
      {"a long URL text is cut", R"({"openURL": {"url": "a b)" + longName + R"("}})",
       "scenario:1: openURL: \"url\" is not a URL: \"a b" + longName.substr(0, 197) + "...\"\n"},
      {"a long plugin name is cut", R"({"listen": {"plugin": ")" + longName + R"(", "event": "e"}})",
       "scenario:1: listen: there is no plugin \"" + longName.substr(0, 200) + "...\"\n"},
      {"echoed control characters stay on the line", R"({"a\nb\"c\u0001": {}})",
       "scenario:1: unknown step \"a\\nb\\\"c\\u0001\"\n"},
      {"settle first launches, so a later launch is a second one", "{\"settle\": {}}\n{\"launch\": {}}",
       "scenario:2: launch: the app has already launched\n"},
  };
  // Each row starts from an empty trace and its own capture of standard error, so a row's report
  // is checked on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    support::CapturedOutput rowErrors(nullptr, foundation::Stream::standardError);
    // The appended becomeActive shows that a bad line never stops the play. Its entry must follow
    // the implicit launch in every row, and the status is 1.
    EXPECT_EQ(play(c.lines + "\n{\"becomeActive\": {}}\n"), 1);
    EXPECT_EQ(rowErrors.text(), c.report);
    EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "becomeActive", "terminate"));
  }
  // No row may write to the web log; reports go only to standard error.
  EXPECT_EQ(webLogLines.text(), "");
}

// Spaces, tabs and a carriage return after the step's object do not count as trailing text, unlike
// the "text after the step" row.
TEST_F(HostTest, WhitespaceAfterTheStepIsNoText) {
  EXPECT_EQ(play("{\"becomeActive\": {}} \t\r\n"), 0);
  EXPECT_EQ(errors.text(), "");
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "becomeActive", "terminate"));
}

// The id takes every signed 64-bit value, both ends included, and is echoed unchanged in the
// rejection.
TEST_F(HostTest, CallIdsAtTheEndsOfTheRangeAreTaken) {
  EXPECT_EQ(play(R"({"call": {"plugin": "Camera", "method": "takePhoto", "id": 9223372036854775807}}
{"call": {"plugin": "Camera", "method": "takePhoto", "id": -9223372036854775808}}
)"),
            0);
  // A call to an unregistered plugin is rejected through the web log as one compact JSON object
  // per line.
  EXPECT_EQ(webLogLines.text(),
            "{\"reject\":{\"id\":9223372036854775807,\"message\":\"Camera.takePhoto() is not implemented\"}}\n"
            "{\"reject\":{\"id\":-9223372036854775808,\"message\":\"Camera.takePhoto() is not implemented\"}}\n");
}

// Once terminate has run, every later line is refused, and terminate is not delivered a second
// time at the end of the play.
TEST_F(HostTest, LinesAfterTerminateAreErrors) {
  EXPECT_EQ(play("{\"terminate\": {}}\n{\"becomeActive\": {}}\n"), 1);
  EXPECT_EQ(errors.text(), "scenario:2: the app has terminated; the step is not played\n");
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "terminate"));
}

// Even with no lines at all, the host launches with no options and terminates.
TEST_F(HostTest, AnEmptyScenarioLaunchesAndTerminates) {
  EXPECT_EQ(play(""), 0);
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "terminate"));
}

// playLine is driven directly so that a completion can be queued on the platform work queue
// between two lines; terminate must run that queued work before calling the delegate.
TEST_F(HostTest, TerminateWaitsForQueuedCompletionsFirst) {
  host::Host host(std::make_shared<uikit::UIApplication>(), std::make_shared<RecordingDelegate>(trace), webLog);
  // The number passed with a line is the one its reports would name.
  ASSERT_TRUE(host.playLine("{\"launch\": {}}", 1));
  foundation::WorkQueue::platform().async([this] { trace.add("completion"); });
  ASSERT_TRUE(host.playLine("{\"terminate\": {}}", 2));
  EXPECT_THAT(trace.entries(), ElementsAre("tracking.setAnswer 0", "launch none", "completion", "terminate"));
}

// Without an "id", the call takes its line number as its id, 2 here, and an explicit id takes
// precedence.
TEST_F(HostTest, CallsToUnknownPluginsAreRejectedWithTheLineNumberAsDefaultId) {
  EXPECT_EQ(play("{\"launch\": {}}\n"
                 "{\"call\": {\"plugin\": \"Camera\", \"method\": \"takePhoto\"}}\n"
                 "{\"call\": {\"plugin\": \"Camera\", \"method\": \"takePhoto\", \"id\": 99}}\n"),
            0);
  EXPECT_EQ(webLogLines.text(),
            "{\"reject\":{\"id\":2,\"message\":\"Camera.takePhoto() is not implemented\"}}\n"
            "{\"reject\":{\"id\":99,\"message\":\"Camera.takePhoto() is not implemented\"}}\n");
}

// The 300-byte plugin and the 250-byte method are each cut to 200 bytes plus "..." and then joined
// by a dot, giving 200 P, four dots, 200 m and three dots.
TEST_F(HostTest, TheRejectionOfAnUnknownMethodCutsEachNameTheWebContentGave) {
  const std::string plugin(300, 'P');
  const std::string method(250, 'm');
  EXPECT_EQ(play(R"({"call": {"plugin": ")" + plugin + R"(", "method": ")" + method +
                 R"(", "id": 1}})"
                 "\n"),
            0);
  EXPECT_EQ(webLogLines.text(), R"({"reject":{"id":1,"message":")" + std::string(200, 'P') + "...." +
                                    std::string(200, 'm') +
                                    R"(...() is not implemented"}})"
                                    "\n");
}

// The web content waits on a call of a promise method until it is answered: one let go is
// reported, whichever thread lets it go, and the run fails. A method that answers nobody has
// nobody waiting.
TEST_F(HostTest, ACallLetGoWithoutAnAnswerIsReported) {
  // method is the scenario's method name, reports holds the let-go lines expected on standard
  // error, and status is the exit code.
  struct Case {
    const char* method;
    std::vector<std::string> reports;
    int status;
  };
  const std::vector<Case> cases = {
      {"drop", {"korvane-app: DroppingPlugin.drop() (id 7) was let go without an answer"}, 1},
      {"forget", {}, 0},
  };
  // Each row has its own host, web log and capture, so one row's report cannot reach the other
  // row's check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    support::CapturedOutput reports{nullptr, foundation::Stream::standardError};
    auto ownLog = std::make_shared<host::WebLog>(foundation::Stream::standardOutput, "standard output");
    host::Host host(std::make_shared<uikit::UIApplication>(), std::make_shared<RecordingDelegate>(trace), ownLog);
    const std::string scenario =
        R"({"call": {"plugin": "DroppingPlugin", "method": ")" + std::string(c.method) + R"(", "id": 7}})";
    // A dropped promise call fails the play with status 1 even though no line was reported as bad.
    EXPECT_EQ(host.play(scenario), c.status);
    std::vector<std::string> letGo;
    // Only lines with the program-name prefix are kept, so other standard error output of the play
    // does not count.
    for (const std::string& line : reports.lines()) {
      if (line.starts_with("korvane-app: ")) letGo.push_back(line);
    }
    EXPECT_EQ(letGo, c.reports);
  }
  // The dropped call is reported, not rejected through the web log, so neither row writes to the
  // web log.
  EXPECT_EQ(webLogLines.text(), "");
}

}  // namespace
