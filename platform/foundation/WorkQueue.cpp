#include "platform/foundation/WorkQueue.h"

#include <cassert>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/foundation/Output.h"

namespace foundation {

WorkQueue& WorkQueue::platform() {
  static auto* queue = new WorkQueue;  // never destroyed, see the header
  return *queue;
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WorkQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (!thread_.joinable()) startWorker();
  }
  workAvailable_.notify_one();
}

void WorkQueue::startWorker() {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    // Without its worker the platform answers no completion again, and every caller would wait
    // for one forever: the process ends instead, with what it wrote kept and the reason said.
    writeLine(Stream::standardError, "korvane-app: cannot start a thread: " + error.code().message() + "\n");
    std::_Exit(1);
  }
}

void WorkQueue::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  // The worker would wait for its own work to end: a deadlock, so a programming error.
  assert(thread_.get_id() != std::this_thread::get_id() && "waitUntilIdle() called from the queue's own worker");
  idle_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void WorkQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything has run
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    work();
    // The handler and what it captured go before the queue counts as idle, so a waiter sees
    // every hold that the work kept released.
    work = nullptr;
    lock.lock();
    running_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace foundation
