// Launch, the four life-cycle callbacks that must stay silent, and the delegate's ownership of
// the window the platform gives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app-shell/AppShellHarness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The expected last trace entry of every launch: the prefix followed by the name that the facebook
// helper gives the app-events logging behaviour, so the tests track that name instead of spelling
// it out.
const std::string appEventsBehaviour = std::string("facebook.settings.enableLoggingBehavior ") +
                                       facebook::loggingBehaviorName(facebook::LoggingBehavior::appEvents);

// Launch options with one entry of each kind the hook must receive unchanged: a URL, a text, a
// nested dictionary, a null value under the user-activity key and an array under a key outside the
// platform's set. Each call builds equal options, so a test can compare the hook's copy with a
// fresh call.
uikit::LaunchOptions fullLaunchOptions() {
  return uikit::LaunchOptions{
      {std::string(uikit::UIApplicationLaunchOptionsURLKey), support::url("korvane://google/link?deep_link_id=x")},
      {std::string(uikit::UIApplicationLaunchOptionsSourceApplicationKey), "com.apple.mobilesafari"},
      {std::string(uikit::UIApplicationLaunchOptionsAnnotationKey),
       foundation::Dictionary{{"campaign", "spring"}, {"count", 3}}},
      {std::string(uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey), foundation::Value()},
      {"SomeVendorKey", foundation::Array{true, 2.5, "three"}},
  };
}

// With no options, the launch must answer yes and run in this fixed order: configure Firebase,
// tell the Facebook launch hook "none", read the auto-log flag, write its line (traced with "out:
// "), then enable app-event logging behaviour.
TEST(AppDelegate, LaunchWithoutOptionsConfiguresFirebaseThenFacebookThenReportsAutoLog) {
  apptest::Harness h;

  bool answer = h.delegate->applicationDidFinishLaunchingWithOptions(h.application, std::nullopt);

  EXPECT_TRUE(answer);
  // False here means the hook was given no options at all, not an empty set; the empty-options
  // test checks the opposite case.
  EXPECT_FALSE(h.facebook.launchHookSawOptions);
  EXPECT_THAT(h.entries(), ElementsAre("firebase.configure", "facebook.launchHook options=none",
                                       "facebook.settings.isAutoLogAppEventsEnabled",
                                       "out: Facebook: check if autolog enabled: true", appEventsBehaviour));
}

// The hook must get options equal to those passed. Its trace entry carries their debug
// description, so a dropped or altered entry fails both checks.
TEST(AppDelegate, LaunchHandsTheHookTheSameOptionsWithEveryEntry) {
  apptest::Harness h;
  const uikit::LaunchOptions options = fullLaunchOptions();

  EXPECT_TRUE(h.delegate->applicationDidFinishLaunchingWithOptions(h.application, options));

  ASSERT_TRUE(h.facebook.launchOptionsSeen.has_value());
  EXPECT_EQ(*h.facebook.launchOptionsSeen, options);
  EXPECT_THAT(h.entries(), ElementsAre("firebase.configure",
                                       "facebook.launchHook options=" + foundation::Value(options).debugDescription(),
                                       "facebook.settings.isAutoLogAppEventsEnabled",
                                       "out: Facebook: check if autolog enabled: true", appEventsBehaviour));
}

// An empty options set still counts as present: the hook must see a value with no entries, so the
// delegate may not turn {} into nullopt.
TEST(AppDelegate, LaunchHandsTheHookEmptyOptionsAsEmptyNotAsNone) {
  apptest::Harness h;

  h.delegate->applicationDidFinishLaunchingWithOptions(h.application, uikit::LaunchOptions{});

  EXPECT_TRUE(h.facebook.launchHookSawOptions);
  ASSERT_TRUE(h.facebook.launchOptionsSeen.has_value());
  EXPECT_THAT(*h.facebook.launchOptionsSeen, IsEmpty());
}

// The hook's answer is not the launch's answer. When the hook answers no, the delegate still
// answers yes and still runs the three auto-log steps.
TEST(AppDelegate, LaunchAnswersYesAndFinishesWhenTheHookAnswersNo) {
  apptest::Harness h;
  h.facebook.launchHookAnswer = false;

  bool answer = h.delegate->applicationDidFinishLaunchingWithOptions(h.application, fullLaunchOptions());

  EXPECT_TRUE(answer);
  std::vector<std::string> entries = h.entries();
  // Five entries means no step was skipped or added; entries 0 and 1 (configure and hook) are
  // checked in other tests, so only entries 2 to 4 are compared.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(entries.begin() + 2, entries.end()),
              ElementsAre("facebook.settings.isAutoLogAppEventsEnabled",
                          "out: Facebook: check if autolog enabled: true", appEventsBehaviour));
}

// This test builds its own trace and recorders instead of the harness, so that a default Firebase
// app already exists. The delegate must still configure first and must never ask for the default
// app.
TEST(AppDelegate, LaunchConfiguresFirebaseEvenWhenADefaultAppExists) {
  support::Trace trace;
  support::RecordingFirebase firebase{trace, /*hasDefaultApp=*/true};
  support::RecordingFacebook facebook{trace};
  support::CapturedOutput output{&trace};
  auto delegate = std::make_shared<App::AppDelegate>();

  delegate->applicationDidFinishLaunchingWithOptions(std::make_shared<uikit::UIApplication>(), std::nullopt);

  std::vector<std::string> entries = trace.entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), "firebase.configure");
  EXPECT_THAT(entries, ::testing::Not(::testing::Contains("firebase.defaultApp")));
}

// This test checks the raw output rather than the trace: exactly one line ending in a newline.
// "Facebook: check if autolog enabled: " is 36 characters, so the first 36 characters of the
// output must be that prefix.
TEST(AppDelegate, LaunchWritesTheAutoLogLineByteForByte) {
  struct Case {
    bool autoLog;
    const char* line;
  };
  const Case cases[] = {
      {true, "Facebook: check if autolog enabled: true\n"},
      {false, "Facebook: check if autolog enabled: false\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoLog ? "flag on" : "flag off");
    apptest::Harness h;
    h.facebook.autoLog = c.autoLog;

    EXPECT_TRUE(h.delegate->applicationDidFinishLaunchingWithOptions(h.application, std::nullopt));

    const std::string text = h.output.text();
    EXPECT_EQ(text, c.line);
    const std::string prefix = "Facebook: check if autolog enabled: ";
    ASSERT_EQ(prefix.size(), 36u);
    EXPECT_EQ(text.substr(0, 36), prefix);
  }
}

// The flag is read after the hook runs, so the line reports the value the hook left. For example,
// before=true and hook sets false gives "false". The hook's set entry falls between the hook entry
// and the read.
TEST(AppDelegate, LaunchReportsTheAutoLogFlagAsTheHookLeftIt) {
  struct Case {
    bool before;
    bool setByHook;
    const char* line;
  };
  const Case cases[] = {
      {true, false, "out: Facebook: check if autolog enabled: false"},
      {false, true, "out: Facebook: check if autolog enabled: true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    apptest::Harness h;
    h.facebook.autoLog = c.before;
    const bool setByHook = c.setByHook;
    h.facebook.duringLaunchHook = [setByHook](support::RecordingFacebook& sdk) {
      sdk.setAutoLogAppEventsEnabled(setByHook);
    };

    h.delegate->applicationDidFinishLaunchingWithOptions(h.application, std::nullopt);

    EXPECT_THAT(h.entries(), ElementsAre("firebase.configure", "facebook.launchHook options=none",
                                         std::string("facebook.settings.setAutoLogAppEventsEnabled ") +
                                             (c.setByHook ? "true" : "false"),
                                         "facebook.settings.isAutoLogAppEventsEnabled", c.line, appEventsBehaviour));
  }
}

// Each of the four callbacks runs three times and must leave no trace entry, no output, the same
// window and no pending tracking request.
TEST(AppDelegate, LifeCycleCallbacksDoNothing) {
  apptest::Harness h;
  auto window = std::make_shared<uikit::UIWindow>();
  h.delegate->setWindow(window);

  for (int round = 0; round < 3; ++round) {
    h.delegate->applicationWillResignActive(h.application);
    h.delegate->applicationDidEnterBackground(h.application);
    h.delegate->applicationWillEnterForeground(h.application);
    h.delegate->applicationWillTerminate(h.application);
  }

  EXPECT_THAT(h.entries(), IsEmpty());
  EXPECT_EQ(h.output.text(), "");
  EXPECT_EQ(h.delegate->window(), window);
  EXPECT_EQ(h.tracking.pending(), 0u);
}

TEST(AppDelegate, HoldsTheWindowItWasLastGivenAndNoOther) {
  using Window = std::shared_ptr<uikit::UIWindow>;
  // Which of the two windows the delegate should hold once a case's steps have run.
  enum class Holds { none, first, second };
  struct Case {
    const char* name;
    // Run on a new delegate, which they may give `first`; once they have run, nobody but the
    // delegate holds it.
    std::function<void(std::optional<App::AppDelegate>& delegate, Window& first, const Window& second)> steps;
    Holds holds;
  };
  const std::vector<Case> cases = {
      {"a new delegate", [](auto&, Window&, const Window&) {}, Holds::none},
      {"given a window", [](auto& delegate, Window& first, const Window&) { delegate->setWindow(std::move(first)); },
       Holds::first},
      {"given the same window again",
       [](auto& delegate, Window& first, const Window&) {
         // Moving the pointer gives up the test's reference, so from here the delegate's pointer
         // is the only one.
         delegate->setWindow(std::move(first));
         // The delegate alone holds it while it is given it again.
         delegate->setWindow(delegate->window());
         delegate->setWindow(delegate->window());
       },
       Holds::first},
      {"given another window",
       [](auto& delegate, Window& first, const Window& second) {
         delegate->setWindow(std::move(first));
         // The second window is passed as a copy and the test keeps its own reference; only the
         // first window has to expire.
         delegate->setWindow(second);
       },
       Holds::second},
      {"given no window",
       [](auto& delegate, Window& first, const Window&) {
         delegate->setWindow(std::move(first));
         delegate->setWindow(nullptr);
       },
       Holds::none},
      {"destroyed",
       [](auto& delegate, Window& first, const Window&) {
         delegate->setWindow(std::move(first));
         // Resetting the optional destroys the delegate, which must release the window; the check
         // on the delegate's window is then skipped.
         delegate.reset();
       },
       Holds::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // std::in_place builds the delegate inside the optional, so the "destroyed" case can end it
    // with reset.
    std::optional<App::AppDelegate> delegate(std::in_place);
    auto first = std::make_shared<uikit::UIWindow>();
    const std::weak_ptr<uikit::UIWindow> watch = first;
    const auto second = std::make_shared<uikit::UIWindow>();

    c.steps(delegate, first, second);
    // This drops the test's own reference (already empty after a move), so only the delegate can
    // keep the first window alive.
    first.reset();

    // The first window stays alive exactly when the delegate should hold it. A use count of 1
    // shows that no other holder shares it.
    EXPECT_EQ(watch.expired(), c.holds != Holds::first);
    if (c.holds == Holds::first) {
      EXPECT_EQ(watch.use_count(), 1);
    }
    if (delegate) {
      // The pointer the delegate must hand back: the live first window, the second window, or
      // null.
      const Window expected = c.holds == Holds::first ? watch.lock() : c.holds == Holds::second ? second : nullptr;
      EXPECT_EQ(delegate->window(), expected);
    }
  }
}

}  // namespace
