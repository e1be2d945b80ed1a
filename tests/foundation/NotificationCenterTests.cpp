/*
 * Checks how foundation::NotificationCenter dispatches. Observers register with a shared_ptr, a
 * member function, a name and an optional object filter, and each post calls the matching
 * observers on the posting thread in registration order. RecordingObserver writes each call into a
 * support::Trace, and its hook lets an observer post, register or release another observer during
 * a post. The tests fix that registration holds observers only weakly, that an object filter
 * compares Object values by identity, that an observer released mid-post is skipped, and that
 * concurrent posts and registrations lose no calls.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CapturedOutput.h"
#include "tests/support/Trace.h"

namespace {

using foundation::Notification;
using foundation::NotificationCenter;
using foundation::Object;
using foundation::Value;
using support::Trace;
using support::verboseLines;

// The expected trace entries below are built from this form: the name, then the object's
// debugDescription when an object is present.
std::string describe(const Notification& notification) {
  std::string text(notification.name);
  if (notification.object) text.append(" ").append(notification.object->debugDescription());
  return text;
}

// Records each notification it receives as "TAG: NAME OBJECT". The optional hook runs inside
// the call, for observers that post or register in turn.
class RecordingObserver {
 public:
  RecordingObserver(Trace& trace, std::string tag) : trace_(trace), tag_(std::move(tag)) {}
  void received(const Notification& notification) {
    // A copy of the tag, so append leaves tag_ unchanged for later calls.
    std::string entry = tag_;
    // The entry is added before the hook runs, so an entry from a nested post comes after the one
    // that caused it.
    trace_.add(entry.append(": ").append(describe(notification)));
    if (hook) hook(notification);
  }
  // Empty by default; tests set it before posting, and it may capture locals by reference, so
  // those must outlive the posts.
  std::function<void(const Notification&)> hook;

 private:
  // Held by reference, so the Trace must outlive the observer.
  Trace& trace_;
  std::string tag_;
};

TEST(NotificationCenter, ObserversReceiveOnlyTheirName) {
  Trace trace;
  NotificationCenter center;
  auto a = std::make_shared<RecordingObserver>(trace, "a");
  auto b = std::make_shared<RecordingObserver>(trace, "b");
  // std::nullopt as the last argument means no object filter.
  center.addObserver(a, &RecordingObserver::received, "first", std::nullopt);
  center.addObserver(b, &RecordingObserver::received, "second", std::nullopt);

  center.postNotificationNameObject("second", Value(1));
  // Nothing is registered for "third", so this post calls no observer.
  center.postNotificationNameObject("third", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"b: second 1"}));
}

TEST(NotificationCenter, RegistrationWithoutObjectReceivesFromAnySender) {
  Trace trace;
  NotificationCenter center;
  auto observer = std::make_shared<RecordingObserver>(trace, "any");
  center.addObserver(observer, &RecordingObserver::received, "n", std::nullopt);

  center.postNotificationNameObject("n", std::nullopt);
  center.postNotificationNameObject("n", Value("sender"));
  // post takes a whole Notification; a Dictionary object shows as {"k": 2} in the trace.
  center.post(Notification{"n", Value(foundation::Dictionary{{"k", 2}})});

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"any: n", "any: n \"sender\"", "any: n {\"k\": 2}"}));
}

TEST(NotificationCenter, RegistrationWithObjectReceivesOnlyFromThatObject) {
  Trace trace;
  NotificationCenter center;
  auto observer = std::make_shared<RecordingObserver>(trace, "filtered");
  // With a filter set, a post that carries no object does not match either.
  center.addObserver(observer, &RecordingObserver::received, "n", Value("wanted"));

  center.postNotificationNameObject("n", std::nullopt);
  center.postNotificationNameObject("n", Value("other"));
  center.postNotificationNameObject("n", Value("wanted"));

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"filtered: n \"wanted\""}));
}

TEST(NotificationCenter, ObjectFilterComparesObjectsByIdentity) {
  Trace trace;
  NotificationCenter center;
  auto sender = std::make_shared<int>(0);
  auto lookalike = std::make_shared<int>(0);
  auto observer = std::make_shared<RecordingObserver>(trace, "filtered");
  // The two ints hold equal values, but only the post carrying the same pointer matches; the
  // Object shows in the trace as <Sender>.
  center.addObserver(observer, &RecordingObserver::received, "n", Value(Object(sender, "Sender")));

  center.postNotificationNameObject("n", Value(Object(lookalike, "Sender")));
  center.postNotificationNameObject("n", Value(Object(sender, "Sender")));

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"filtered: n <Sender>"}));
}

TEST(NotificationCenter, ObserverThatWentAwayIsNotCalled) {
  Trace trace;
  NotificationCenter center;
  auto gone = std::make_shared<RecordingObserver>(trace, "gone");
  auto stays = std::make_shared<RecordingObserver>(trace, "stays");
  center.addObserver(gone, &RecordingObserver::received, "n", std::nullopt);
  center.addObserver(stays, &RecordingObserver::received, "n", std::nullopt);

  // The center is not told; the post finds this registration's observer gone and skips it.
  gone.reset();
  center.postNotificationNameObject("n", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"stays: n"}));
}

TEST(NotificationCenter, ObserverLetGoOfByAnEarlierOneInTheSamePostIsNotCalled) {
  Trace trace;
  NotificationCenter center;
  auto first = std::make_shared<RecordingObserver>(trace, "first");
  auto second = std::make_shared<RecordingObserver>(trace, "second");
  std::weak_ptr<RecordingObserver> watch = second;
  // The hook drops the test's only owning reference to second mid-post, so the center must check
  // each observer as it reaches it, not once at the start of the post.
  first->hook = [&](const Notification&) { second.reset(); };
  center.addObserver(first, &RecordingObserver::received, "n", std::nullopt);
  center.addObserver(second, &RecordingObserver::received, "n", std::nullopt);

  center.postNotificationNameObject("n", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"first: n"}));
  // Expired here shows the center kept no strong reference of its own across the post.
  EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenter, RegistrationDoesNotKeepTheObserverAlive) {
  Trace trace;
  NotificationCenter center;
  auto observer = std::make_shared<RecordingObserver>(trace, "o");
  std::weak_ptr<RecordingObserver> watch = observer;
  center.addObserver(observer, &RecordingObserver::received, "n", std::nullopt);
  // Two registrations, one of them filtered, plus a post in between, still leave no owning
  // reference behind.
  center.addObserver(observer, &RecordingObserver::received, "m", Value(1));
  center.postNotificationNameObject("n", std::nullopt);

  observer.reset();

  EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenter, ObserversRunOnThePostingThread) {
  Trace trace;
  NotificationCenter center;
  auto observer = std::make_shared<RecordingObserver>(trace, "o");
  center.addObserver(observer, &RecordingObserver::received, "n", std::nullopt);

  std::thread::id poster;
  // poster is written on the thread and read only after join, which orders the write before the
  // read.
  std::thread thread([&] {
    poster = std::this_thread::get_id();
    center.postNotificationNameObject("n", std::nullopt);
  });
  thread.join();
  center.postNotificationNameObject("n", std::nullopt);

  // The Trace records the calling thread of each entry, in order.
  ASSERT_EQ(trace.threads().size(), 2u);
  EXPECT_EQ(trace.threads()[0], poster);
  EXPECT_EQ(trace.threads()[1], std::this_thread::get_id());
}

TEST(NotificationCenter, ObserverMayPostFromInsideItsCall) {
  Trace trace;
  NotificationCenter center;
  auto relay = std::make_shared<RecordingObserver>(trace, "relay");
  auto end = std::make_shared<RecordingObserver>(trace, "end");
  // The nested post runs to completion inside relay's call, so "end: second" follows "relay:
  // first".
  relay->hook = [&](const Notification&) { center.postNotificationNameObject("second", std::nullopt); };
  center.addObserver(relay, &RecordingObserver::received, "first", std::nullopt);
  center.addObserver(end, &RecordingObserver::received, "second", std::nullopt);

  center.postNotificationNameObject("first", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"relay: first", "end: second"}));
}

TEST(NotificationCenter, ObserverMayRegisterFromInsideItsCall) {
  Trace trace;
  NotificationCenter center;
  auto registrar = std::make_shared<RecordingObserver>(trace, "registrar");
  auto late = std::make_shared<RecordingObserver>(trace, "late");
  bool registered = false;
  registrar->hook = [&](const Notification&) {
    // The flag stops late from being registered a second time on the second post.
    if (registered) return;
    registered = true;
    center.addObserver(late, &RecordingObserver::received, "n", std::nullopt);
  };
  center.addObserver(registrar, &RecordingObserver::received, "n", std::nullopt);

  center.postNotificationNameObject("n", std::nullopt);
  // Clearing here keeps only the second post's calls, so the result does not depend on whether an
  // observer added mid-post is called in that same post.
  trace.clear();
  center.postNotificationNameObject("n", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"registrar: n", "late: n"}));
}

TEST(NotificationCenter, ObserversAreCalledInRegistrationOrder) {
  Trace trace;
  NotificationCenter center;
  std::vector<std::shared_ptr<RecordingObserver>> observers;
  observers.reserve(5);
  for (const char* tag : {"1", "2", "3", "4", "5"}) {
    observers.push_back(std::make_shared<RecordingObserver>(trace, tag));
    center.addObserver(observers.back(), &RecordingObserver::received, "n", std::nullopt);
  }
  // An observer that went away, and registrations made after it, keep the others' order.
  observers[1].reset();
  // Registered after the gap left by observer 2, it is called last, after 5.
  auto sixth = std::make_shared<RecordingObserver>(trace, "6");
  center.addObserver(sixth, &RecordingObserver::received, "n", std::nullopt);

  center.postNotificationNameObject("n", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"1: n", "3: n", "4: n", "5: n", "6: n"}));
}

TEST(NotificationCenter, ManyThreadsPostAndRegisterConcurrently) {
  Trace trace;
  NotificationCenter center;
  constexpr int kThreads = 4;
  constexpr int kPosts = 200;
  std::vector<std::shared_ptr<RecordingObserver>> observers;
  observers.reserve(kThreads);
  // These observers are registered for "other", which is never posted, so they add registrations
  // concurrently without adding trace entries.
  for (int i = 0; i < kThreads; ++i) observers.push_back(std::make_shared<RecordingObserver>(trace, "o"));
  auto counted = std::make_shared<RecordingObserver>(trace, "counted");
  // Only counted listens to "n", so each of the 4 × 200 posts adds exactly one entry, 800 in all.
  center.addObserver(counted, &RecordingObserver::received, "n", std::nullopt);

  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      center.addObserver(observers[static_cast<size_t>(i)], &RecordingObserver::received, "other", std::nullopt);
      for (int p = 0; p < kPosts; ++p) center.postNotificationNameObject("n", std::nullopt);
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(trace.entries().size(), static_cast<size_t>(kThreads * kPosts));
}

TEST(NotificationCenter, DefaultCenterCanBeReplacedForAScope) {
  Trace trace;
  NotificationCenter fresh;
  auto observer = std::make_shared<RecordingObserver>(trace, "o");
  {
    // While this lives, defaultCenter() returns fresh, so the registration below goes into fresh
    // only.
    NotificationCenter::Override override(fresh);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &fresh);
    NotificationCenter::defaultCenter().addObserver(observer, &RecordingObserver::received, "n", std::nullopt);
    NotificationCenter::defaultCenter().postNotificationNameObject("n", std::nullopt);
  }
  EXPECT_NE(&NotificationCenter::defaultCenter(), &fresh);
  // This post goes to the previous default center, where the observer is not registered, so the
  // trace keeps its single entry.
  NotificationCenter::defaultCenter().postNotificationNameObject("n", std::nullopt);

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"o: n"}));
}

TEST(NotificationCenter, VerboseTraceHasOneLineForEachRegistration) {
  // One line per registration, three in all; a filter shows as "object" followed by the object's
  // description.
  const std::vector<std::string> traced = {
      "verbose: notification center: observer added for first",
      "verbose: notification center: observer added for second object \"sender\"",
      "verbose: notification center: observer added for first",
  };
  // The same three registrations run with verbose output on and then off.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "verbose" : "quiet");
    Trace trace;
    NotificationCenter center;
    auto a = std::make_shared<RecordingObserver>(trace, "a");
    auto b = std::make_shared<RecordingObserver>(trace, "b");
    auto lines = verboseLines(on, [&] {
      center.addObserver(a, &RecordingObserver::received, "first", std::nullopt);
      center.addObserver(a, &RecordingObserver::received, "second", Value("sender"));
      center.addObserver(b, &RecordingObserver::received, "first", std::nullopt);
    });
    // With verbose output off, the same registrations must write no lines at all.
    EXPECT_EQ(lines, on ? traced : std::vector<std::string>{});
  }
}

}  // namespace
