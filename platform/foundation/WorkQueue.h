// The platform's worker: services hand it the completion handlers that they answer later,
// as the phone's services answer on threads of their own. One thread runs the work in the
// order it was handed over. The application never uses it directly.
//
// Threads: async() from any thread, the worker's own included. waitUntilIdle() from any
// thread but the worker's (REQUIRES: a debug build stops on a wait from the worker, which
// could never end); it returns once nothing is queued or running, work that the queued work
// handed over included.
//
// The worker starts with the first work. A process that cannot start it reports so on standard
// error ("korvane-app: cannot start a thread: REASON") and ends with status 1.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace foundation {

class WorkQueue {
 public:
  // The process-wide queue. It is never destroyed, so work still queued at exit cannot
  // touch services that static destruction has already taken down.
  static WorkQueue& platform();

  WorkQueue() = default;
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void async(std::function<void()> work);
  void waitUntilIdle();

 private:
  // REQUIRES: mutex_ is held.
  void startWorker();
  void run();

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace foundation
