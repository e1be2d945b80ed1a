// Activation: one tracking request and one app-event activation each time, and what the
// tracking answer turns into, on whichever thread it arrives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app-shell/AppShellHarness.h"

namespace {

using ::testing::ElementsAre;
using Status = tracking::ATTrackingManagerAuthorizationStatus;

// One activation must request tracking and then activate app events straight away. The request is
// still pending (count 1) and nothing is written.
TEST(AppDelegate, ActivationRequestsTrackingThenActivatesAppWithoutWaiting) {
  apptest::Harness h;

  h.delegate->applicationDidBecomeActive(h.application);

  EXPECT_THAT(h.entries(), ElementsAre("tracking.request", "facebook.appEvents.activateApp"));
  EXPECT_EQ(h.tracking.pending(), 1u) << "the request was answered or dropped before the app was activated";
  EXPECT_EQ(h.output.text(), "");
}

// Each activation sends its own request even while an earlier one is unanswered, which leaves two
// pending.
TEST(AppDelegate, EveryActivationSendsItsOwnRequestWhileEarlierOnesArePending) {
  apptest::Harness h;

  h.delegate->applicationDidBecomeActive(h.application);
  h.delegate->applicationDidBecomeActive(h.application);

  EXPECT_THAT(h.entries(), ElementsAre("tracking.request", "facebook.appEvents.activateApp", "tracking.request",
                                       "facebook.appEvents.activateApp"));
  EXPECT_EQ(h.tracking.pending(), 2u);
}

// The statuses are given as raw numbers: 3 writes "authorized" and sets true, 2 writes "denied"
// and sets false, and every other value (0, 1, 4, 1000) writes "default" and sets false. The line
// always comes before the flag is set.
TEST(AppDelegate, TrackingAnswerWritesItsLineThenSetsTheAdvertiserFlag) {
  struct Case {
    std::uint64_t status;
    const char* line;
    bool flag;
  };
  const Case cases[] = {
      {3, "Asking for ATT permissions (authorized)", true}, {2, "Asking for ATT permissions (denied)", false},
      {0, "Asking for ATT permissions (default)", false},   {1, "Asking for ATT permissions (default)", false},
      {4, "Asking for ATT permissions (default)", false},   {1000, "Asking for ATT permissions (default)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    apptest::Harness h;
    // The opposite of what the answer should leave, so that a missing write shows.
    h.facebook.advertiserTracking = !c.flag;
    h.delegate->applicationDidBecomeActive(h.application);
    // This drops the request and activate entries, so only what the answer produces is compared.
    h.trace.clear();

    h.tracking.answerNext(static_cast<Status>(c.status));

    EXPECT_THAT(h.entries(), ElementsAre(std::string("out: ") + c.line,
                                         std::string("facebook.settings.setAdvertiserTrackingEnabled ") +
                                             (c.flag ? "true" : "false")));
    EXPECT_EQ(h.output.text(), std::string(c.line) + "\n");
    EXPECT_EQ(h.facebook.isAdvertiserTrackingEnabled(), c.flag);
  }
}

// Two pending requests are answered in turn. The flag takes the second answer, each answer writes
// one line, and none remain pending.
TEST(AppDelegate, AdvertiserFlagFollowsTheLatestAnswer) {
  struct Case {
    Status first;
    Status second;
    bool flag;
  };
  const Case cases[] = {
      {Status::authorized, Status::denied, false},
      {Status::denied, Status::authorized, true},
      {Status::authorized, Status::notDetermined, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answers " + std::to_string(static_cast<std::uint64_t>(c.first)) + " then " +
                 std::to_string(static_cast<std::uint64_t>(c.second)));
    apptest::Harness h;
    h.delegate->applicationDidBecomeActive(h.application);
    h.delegate->applicationDidBecomeActive(h.application);

    h.tracking.answerNext(c.first);
    h.tracking.answerNext(c.second);

    EXPECT_EQ(h.facebook.isAdvertiserTrackingEnabled(), c.flag);
    EXPECT_EQ(h.output.lines().size(), 2u);
    EXPECT_EQ(h.tracking.pending(), 0u);
  }
}

// An answer arriving on a worker thread has its line and flag set traced on that worker, while the
// first two entries stay on the main thread, so nothing moves the work to main.
TEST(AppDelegate, TrackingAnswerOnAnotherThreadIsHandledOnThatThread) {
  apptest::Harness h;
  h.delegate->applicationDidBecomeActive(h.application);
  std::thread::id workerId;

  std::thread worker([&h, &workerId] {
    workerId = std::this_thread::get_id();
    h.tracking.answerNext(Status::authorized);
  });
  worker.join();

  EXPECT_THAT(h.entries(), ElementsAre("tracking.request", "facebook.appEvents.activateApp",
                                       "out: Asking for ATT permissions (authorized)",
                                       "facebook.settings.setAdvertiserTrackingEnabled true"));
  const std::thread::id main = std::this_thread::get_id();
  EXPECT_THAT(h.trace.threads(), ElementsAre(main, main, workerId, workerId));
  EXPECT_NE(workerId, main);
}

// The delegate is destroyed before the answer arrives, yet the answer must still write its line
// and set the flag.
TEST(AppDelegate, TrackingAnswerAfterTheDelegateIsGoneIsStillHandled) {
  apptest::Harness h;
  h.delegate->applicationDidBecomeActive(h.application);
  std::weak_ptr<App::AppDelegate> gone = h.delegate;
  h.delegate.reset();
  ASSERT_TRUE(gone.expired());
  h.trace.clear();

  h.tracking.answerNext(Status::denied);

  EXPECT_THAT(h.entries(), ElementsAre("out: Asking for ATT permissions (denied)",
                                       "facebook.settings.setAdvertiserTrackingEnabled false"));
}

}  // namespace
