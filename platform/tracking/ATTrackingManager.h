// The tracking-permission service. Every request is answered later, on a worker thread of
// the platform, with the status currently set; the service holds the handler until then.
// Until a status is set, a request answers the bundle's "trackingAuthorization" setting as it
// reads at that request.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/foundation/ScopedOverride.h"

namespace tracking {

// The platform's status. Values beyond the four named ones can arrive and must be handled.
enum class ATTrackingManagerAuthorizationStatus : std::uint64_t {
  notDetermined = 0,
  restricted = 1,
  denied = 2,
  authorized = 3,
};

using AuthorizationHandler = std::function<void(ATTrackingManagerAuthorizationStatus)>;

// What stands behind ATTrackingManager; tests install a recording double.
class TrackingService {
 public:
  virtual ~TrackingService() = default;
  virtual void requestTrackingAuthorization(AuthorizationHandler completion) = 0;
  // The status that later answers carry. The host sets it from scenarios.
  virtual void setAnswer(ATTrackingManagerAuthorizationStatus status) = 0;

  static TrackingService& shared();
  using Override = foundation::ScopedOverride<TrackingService>;
};

class ATTrackingManager {
 public:
  static void requestTrackingAuthorizationWithCompletionHandler(AuthorizationHandler completion) {
    TrackingService::shared().requestTrackingAuthorization(std::move(completion));
  }
};

}  // namespace tracking
