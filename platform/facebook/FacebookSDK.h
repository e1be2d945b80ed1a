// The Facebook SDK's process-wide objects, as far as the app shell uses them. Each is an
// interface with one embedded implementation; a test installs a recording double with its
// Override. The embedded SDK sends nothing anywhere.
//
// Threads: the app calls the delegate hooks and app events on the main thread; the settings
// may be written from any thread (the tracking answer arrives on a worker).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ScopedOverride.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIKit.h"

namespace facebook {

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  static ApplicationDelegate& sharedInstance();
  using Override = foundation::ScopedOverride<ApplicationDelegate>;

  // The launch hook. The options are none when the platform passed none.
  virtual bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>& application,
                                                        const std::optional<uikit::LaunchOptions>& options) = 0;
  // The open-URL hook: yes when the SDK claims the URL.
  virtual bool applicationOpenURLSourceApplicationAnnotation(const std::shared_ptr<uikit::UIApplication>& application,
                                                             const foundation::URL& url,
                                                             const std::optional<std::string>& sourceApplication,
                                                             const std::optional<foundation::Value>& annotation) = 0;
};

enum class LoggingBehavior { appEvents, networkRequests, developerErrors };
const char* loggingBehaviorName(LoggingBehavior behavior);

class Settings {
 public:
  virtual ~Settings() = default;
  static Settings& shared();
  using Override = foundation::ScopedOverride<Settings>;

  virtual bool isAutoLogAppEventsEnabled() = 0;
  virtual void setAutoLogAppEventsEnabled(bool enabled) = 0;
  virtual bool isAdvertiserTrackingEnabled() = 0;
  virtual void setAdvertiserTrackingEnabled(bool enabled) = 0;
  virtual void enableLoggingBehavior(LoggingBehavior behavior) = 0;
  virtual bool isLoggingBehaviorEnabled(LoggingBehavior behavior) = 0;
};

class AppEvents {
 public:
  virtual ~AppEvents() = default;
  static AppEvents& shared();
  using Override = foundation::ScopedOverride<AppEvents>;

  virtual void activateApp() = 0;
};

// The components the ad-measurement reporter can be given. The app gives none.
class Networking {
 public:
  virtual ~Networking() = default;
};
class Reporting {
 public:
  virtual ~Reporting() = default;
};

class AEMReporter {
 public:
  virtual ~AEMReporter() = default;
  static AEMReporter& shared();
  using Override = foundation::ScopedOverride<AEMReporter>;

  virtual void configureWithNetworkerAppIDReporter(const std::shared_ptr<Networking>& networker,
                                                   const std::string& appID,
                                                   const std::shared_ptr<Reporting>& reporter) = 0;
  virtual void enable() = 0;
  // The URL the app was opened with.
  virtual void handleURL(const foundation::URL& url) = 0;
};

}  // namespace facebook
