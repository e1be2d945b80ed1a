#include "platform/foundation/WorkQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Trace.h"

namespace {

using foundation::WorkQueue;
using support::Trace;

TEST(WorkQueue, RunsWorkInOrderOnAThreadThatIsNotTheCallers) {
  Trace trace;
  WorkQueue queue;
  for (int i = 0; i < 100; ++i) queue.async([&trace, i] { trace.add(std::to_string(i)); });
  queue.waitUntilIdle();

  std::vector<std::string> expected;
  expected.reserve(100);
  for (int i = 0; i < 100; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(trace.entries(), expected);
  const std::vector<std::thread::id> ran = trace.threads();
  std::set<std::thread::id> threads(ran.begin(), ran.end());
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(WorkQueue, WaitUntilIdleWaitsForWorkQueuedByWork) {
  Trace trace;
  WorkQueue queue;
  queue.async([&] {
    trace.add("first");
    queue.async([&] {
      trace.add("third");
      queue.async([&] { trace.add("fifth"); });
    });
    trace.add("second");
  });
  queue.async([&] { trace.add("fourth"); });
  queue.waitUntilIdle();

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"first", "second", "fourth", "third", "fifth"}));
}

TEST(WorkQueue, WaitUntilIdleOnAnIdleQueueReturns) {
  WorkQueue queue;
  queue.waitUntilIdle();
  queue.async([] {});
  queue.waitUntilIdle();
  queue.waitUntilIdle();
}

TEST(WorkQueue, WorkIsReleasedBeforeWaitUntilIdleReturns) {
  WorkQueue queue;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  auto nested = std::make_shared<int>(2);
  std::weak_ptr<int> nestedWatch = nested;
  queue.async([held = std::move(held), &queue, nested = std::move(nested)]() mutable {
    queue.async([nested = std::move(nested)] {});
  });
  queue.waitUntilIdle();

  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(nestedWatch.expired());
}

TEST(WorkQueue, WorkMayBeHandedOverFromManyThreads) {
  Trace trace;
  WorkQueue queue;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) queue.async([&] { trace.add("w"); });
    });
  }
  for (auto& thread : threads) thread.join();
  queue.waitUntilIdle();
  EXPECT_EQ(trace.entries().size(), 400u);
}

TEST(WorkQueue, PlatformQueueRunsOnItsOwnThread) {
  Trace trace;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  WorkQueue::platform().async([&trace, held = std::move(held)] { trace.add("ran"); });
  WorkQueue::platform().waitUntilIdle();

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"ran"}));
  EXPECT_NE(trace.threads().at(0), std::this_thread::get_id());
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(&WorkQueue::platform(), &WorkQueue::platform());
}

#ifndef NDEBUG
TEST(WorkQueueDeathTest, WaitingFromItsOwnWorkerStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        foundation::WorkQueue queue;
        queue.async([&queue] { queue.waitUntilIdle(); });
        queue.waitUntilIdle();
      },
      "waitUntilIdle\\(\\) called from the queue's own worker");
}
#endif

}  // namespace
