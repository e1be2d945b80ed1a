#include "platform/foundation/WorkQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Trace.h"

namespace {

using foundation::WorkQueue;
using support::Trace;

// Runs `work` on a thread of its own and answers whether it returned within `limit`. A wait
// that never ends then fails its test with a message instead of hanging until ctest's timeout;
// what the work holds is left to the stuck thread.
bool returnsWithin(std::chrono::seconds limit, std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([done, work = std::move(work)]() mutable {
    work();
    work = nullptr;  // what it held goes before the caller goes on
    done->set_value();
  }).detach();
  return returned.wait_for(limit) == std::future_status::ready;
}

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
  // The first work queues "third" only once "fourth" is queued, so the order below follows from
  // the queue's order alone, whenever the worker gets to run.
  std::promise<void> fourthQueued;
  std::shared_future<void> fourthIsQueued = fourthQueued.get_future().share();
  queue.async([&, fourthIsQueued] {
    fourthIsQueued.wait();
    trace.add("first");
    queue.async([&] {
      trace.add("third");
      queue.async([&] { trace.add("fifth"); });
    });
    trace.add("second");
  });
  queue.async([&] { trace.add("fourth"); });
  fourthQueued.set_value();
  queue.waitUntilIdle();

  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"first", "second", "fourth", "third", "fifth"}));
}

TEST(WorkQueue, WaitUntilIdleOnAnIdleQueueReturns) {
  // Left to the waiting thread should a wait never end.
  auto queue = std::make_shared<WorkQueue>();
  EXPECT_TRUE(returnsWithin(std::chrono::seconds(60), [queue] {
    queue->waitUntilIdle();
    queue->async([] {});
    queue->waitUntilIdle();
    queue->waitUntilIdle();
  })) << "waitUntilIdle() did not return on a queue with nothing left to run";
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
