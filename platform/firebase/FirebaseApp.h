// The Firebase SDK's default app. The embedded SDK takes its settings from the bundle.
// Threads: any.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/ScopedOverride.h"

namespace firebase {

class FirebaseApp {
 public:
  explicit FirebaseApp(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Configures the default app. Configuring again keeps the app there is.
  static void configure();
  // The default app, or none before configure().
  static std::shared_ptr<FirebaseApp> app();

 private:
  std::string name_;
};

// What stands behind FirebaseApp's class operations; tests install a recording double.
class FirebaseService {
 public:
  virtual ~FirebaseService() = default;
  virtual void configure() = 0;
  virtual std::shared_ptr<FirebaseApp> defaultApp() = 0;

  static FirebaseService& shared();
  using Override = foundation::ScopedOverride<FirebaseService>;
};

inline void FirebaseApp::configure() { FirebaseService::shared().configure(); }
inline std::shared_ptr<FirebaseApp> FirebaseApp::app() { return FirebaseService::shared().defaultApp(); }

}  // namespace firebase
