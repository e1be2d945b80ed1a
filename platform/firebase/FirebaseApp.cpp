/*
 * Keeps the process's one default Firebase app behind a mutex: configure() creates it on the first
 * call only, and defaultApp() hands out a shared reference, or none before that.
 */
#include "platform/firebase/FirebaseApp.h"

#include <mutex>

#include "platform/foundation/VerboseLog.h"

namespace firebase {

namespace {

class EmbeddedFirebaseService final : public FirebaseService {
 public:
  void configure() override {
    bool existed = false;
    {
      std::lock_guard lock(mutex_);
      existed = app_ != nullptr;
      // A second configure() keeps the existing app instead of replacing it, so references already
      // handed out still name the default.
      if (!existed) app_ = std::make_shared<FirebaseApp>("__FIRAPP_DEFAULT");
    }
    // Logged after the lock is released, with the answer taken inside it.
    foundation::verbose([&] {
      return existed ? "firebase: configure (default app already there)" : "firebase: configure default app";
    });
  }
  std::shared_ptr<FirebaseApp> defaultApp() override {
    std::shared_ptr<FirebaseApp> app;
    {
      std::lock_guard lock(mutex_);
      app = app_;
    }
    foundation::verbose([&] {
      return app ? "firebase: default app asked for: there is one" : "firebase: default app asked for: none";
    });
    return app;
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
