#include "platform/facebook/FacebookSDK.h"

#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/url_view.hpp>
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/VerboseLog.h"

namespace facebook {

namespace {

std::string onOff(bool on) { return on ? "on" : "off"; }

class EmbeddedApplicationDelegate final : public ApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>&,
                                                const std::optional<uikit::LaunchOptions>& options) override {
    foundation::verbose([&] {
      return "facebook: launch hook with " +
             (options ? foundation::Value(*options).debugDescription() : std::string("no options"));
    });
    // Launch is accepted whatever the options; they are only traced.
    return true;
  }

  bool applicationOpenURLSourceApplicationAnnotation(const std::shared_ptr<uikit::UIApplication>&,
                                                     const foundation::URL& url,
                                                     const std::optional<std::string>& sourceApplication,
                                                     const std::optional<foundation::Value>& annotation) override {
    // The SDK claims the URLs of its own login and sharing round trips: scheme "fb<app id>".
    std::string_view scheme = url.parts().scheme();
    // The size check requires at least one character after "fb". Both halves compare without
    // regard to case, so with app id 12345 the scheme "FB12345" is claimed and "fb1234" is
    // declined.
    bool claimed = scheme.size() > 2 && boost::urls::grammar::ci_is_equal(scheme.substr(0, 2), "fb") &&
                   boost::urls::grammar::ci_is_equal(scheme.substr(2), foundation::Bundle::main().facebookAppID());
    foundation::verbose([&] {
      return "facebook: open-URL hook " + std::string(url.absoluteString()) + " source " +
             (sourceApplication ? foundation::escapedText(*sourceApplication) : std::string("none")) + " annotation " +
             (annotation ? annotation->debugDescription() : std::string("none")) +
             (claimed ? ": claimed" : ": declined");
    });
    return claimed;
  }
};

// All three fields are read and written only under mutex_, so any thread may call these methods.
class EmbeddedSettings final : public Settings {
 public:
  bool isAutoLogAppEventsEnabled() override {
    bool enabled = false;
    {
      std::lock_guard lock(mutex_);
      enabled = autoLog_ ? *autoLog_ : foundation::Bundle::main().facebookAutoLogAppEventsEnabled();
    }
    foundation::verbose([&] { return "facebook: read auto-log app events: " + onOff(enabled); });
    return enabled;
  }
  void setAutoLogAppEventsEnabled(bool enabled) override {
    foundation::verbose([&] { return "facebook: set auto-log app events " + onOff(enabled); });
    std::lock_guard lock(mutex_);
    autoLog_ = enabled;
  }
  bool isAdvertiserTrackingEnabled() override {
    std::lock_guard lock(mutex_);
    return advertiserTracking_;
  }
  void setAdvertiserTrackingEnabled(bool enabled) override {
    foundation::verbose([&] { return "facebook: set advertiser tracking " + onOff(enabled); });
    std::lock_guard lock(mutex_);
    advertiserTracking_ = enabled;
  }
  void enableLoggingBehavior(LoggingBehavior behavior) override {
    foundation::verbose(
        [&] { return std::string("facebook: enable logging behavior ") + loggingBehaviorName(behavior); });
    std::lock_guard lock(mutex_);
    // Enabling a behavior twice leaves one entry in the set; no method here removes a behavior.
    behaviors_.insert(behavior);
  }
  bool isLoggingBehaviorEnabled(LoggingBehavior behavior) override {
    std::lock_guard lock(mutex_);
    return behaviors_.count(behavior) != 0;
  }

 private:
  std::mutex mutex_;
  std::optional<bool> autoLog_;  // none: the bundle's setting, read when asked
  // Starts off and, unlike auto-logging, has no bundle fallback.
  bool advertiserTracking_ = false;
  std::set<LoggingBehavior> behaviors_;
};

class EmbeddedAppEvents final : public AppEvents {
 public:
  void activateApp() override {
    foundation::verbose([] { return "facebook: activate app"; });
  }
};

class EmbeddedAEMReporter final : public AEMReporter {
 public:
  void configureWithNetworkerAppIDReporter(const std::shared_ptr<Networking>&, const std::string& appID,
                                           const std::shared_ptr<Reporting>&) override {
    foundation::verbose([&] { return "facebook: ad-measurement reporter: configure with app id " + appID; });
  }
  void enable() override {
    foundation::verbose([] { return "facebook: ad-measurement reporter: enable"; });
  }
  void handleURL(const foundation::URL& url) override {
    foundation::verbose(
        [&] { return "facebook: ad-measurement reporter: handle URL " + std::string(url.absoluteString()); });
  }
};

}  // namespace

// The switch covers the three enumerators; "unknown" is returned only for a value outside them,
// such as an integer cast to the enum.
const char* loggingBehaviorName(LoggingBehavior behavior) {
  switch (behavior) {
    case LoggingBehavior::appEvents:
      return "appEvents";
    case LoggingBehavior::networkRequests:
      return "networkRequests";
    case LoggingBehavior::developerErrors:
      return "developerErrors";
  }
  return "unknown";
}

// Each of the four accessors follows this pattern: the embedded object is built once, on first
// call, and then passed to Override::resolve.
ApplicationDelegate& ApplicationDelegate::sharedInstance() {
  static EmbeddedApplicationDelegate embedded;
  return Override::resolve(embedded);
}

Settings& Settings::shared() {
  static EmbeddedSettings embedded;
  return Override::resolve(embedded);
}

AppEvents& AppEvents::shared() {
  static EmbeddedAppEvents embedded;
  return Override::resolve(embedded);
}

AEMReporter& AEMReporter::shared() {
  static EmbeddedAEMReporter embedded;
  return Override::resolve(embedded);
}

}  // namespace facebook
