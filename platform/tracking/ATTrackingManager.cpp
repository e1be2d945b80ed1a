/*
 * Backs the tracking-permission service with one process-wide embedded implementation. A request
 * takes the status under the mutex, logs it verbosely, then posts the completion to the platform
 * work queue with that status. The status is the one last given to setAnswer or, while none has
 * been given, the bundle's tracking setting read at that request. shared() passes the instance
 * through the override hook.
 */
#include "platform/tracking/ATTrackingManager.h"

#include <atomic>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/VerboseLog.h"
#include "platform/foundation/WorkQueue.h"

namespace tracking {

namespace {

class EmbeddedTrackingService final : public TrackingService {
 public:
  void requestTrackingAuthorization(AuthorizationHandler completion) override {
    auto status = currentAnswer();
    foundation::verbose([&] {
      return "tracking: request authorization, answering " + std::to_string(static_cast<std::uint64_t>(status));
    });
    // The status is captured before posting, so a setAnswer that lands after the request does not
    // change what this completion receives.
    foundation::WorkQueue::platform().async([completion = std::move(completion), status] { completion(status); });
  }

  void setAnswer(ATTrackingManagerAuthorizationStatus status) override {
    std::lock_guard lock(mutex_);
    answer_ = status;
  }

 private:
  ATTrackingManagerAuthorizationStatus currentAnswer() {
    std::lock_guard lock(mutex_);
    // Once setAnswer has run, the bundle is no longer read: nothing shown here resets answer_ to
    // none.
    if (answer_) return *answer_;
    return static_cast<ATTrackingManagerAuthorizationStatus>(foundation::Bundle::main().trackingAuthorization());
  }

  std::mutex mutex_;
  std::optional<ATTrackingManagerAuthorizationStatus> answer_;  // none: the bundle's setting, read at each request
};

}  // namespace

// The embedded service is built on first call; Override::resolve decides which service the caller
// gets, so a test double can stand in for it.
TrackingService& TrackingService::shared() {
  static EmbeddedTrackingService embedded;
  return Override::resolve(embedded);
}

}  // namespace tracking
