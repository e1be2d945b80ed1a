#include "firebase/FirebaseApp.h"

#include <mutex>

#include "foundation/VerboseLog.h"

namespace firebase {

namespace {

class EmbeddedFirebaseService final : public FirebaseService {
 public:
  void configure() override {
    std::lock_guard lock(mutex_);
    if (foundation::verboseLogEnabled()) {
      foundation::logVerbose(app_ ? "firebase: configure (default app already there)"
                                  : "firebase: configure default app");
    }
    if (!app_) app_ = std::make_shared<FirebaseApp>("__FIRAPP_DEFAULT");
  }
  std::shared_ptr<FirebaseApp> defaultApp() override {
    std::lock_guard lock(mutex_);
    return app_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<FirebaseApp> app_;
};

}  // namespace

FirebaseService& FirebaseService::shared() {
  static EmbeddedFirebaseService embedded;
  return Override::resolve(embedded);
}

}  // namespace firebase
