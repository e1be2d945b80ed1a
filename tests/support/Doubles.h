// Recording doubles of the platform's process-wide services. Each installs itself for its own
// scope and records every call into the shared Trace; answers are set by the test.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/bridge/ApplicationDelegateProxy.h"
#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/facebook/FacebookSDK.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/tracking/ATTrackingManager.h"
#include "tests/support/Trace.h"

namespace support {

// Render an optional for trace lines, as none when empty.
std::string describe(const std::optional<foundation::Value>& value);
std::string describe(const std::optional<std::string>& text);

// Answers one default app, made at construction or by the first configure.
class RecordingFirebase final : public firebase::FirebaseService {
 public:
  explicit RecordingFirebase(Trace& trace, bool hasDefaultApp = false);
  void configure() override;
  std::shared_ptr<firebase::FirebaseApp> defaultApp() override;

 private:
  Trace& trace_;
  std::shared_ptr<firebase::FirebaseApp> app_;
  // Declared last, so the double is installed only after trace_ and app_ exist and removed before
  // they are destroyed.
  Override override_{*this};
};

// The four Facebook objects, installed together.
class RecordingFacebook final : public facebook::ApplicationDelegate,
                                public facebook::Settings,
                                public facebook::AppEvents,
                                public facebook::AEMReporter {
 public:
  explicit RecordingFacebook(Trace& trace);

  // Returned by the launch hook.
  bool launchHookAnswer = true;
  // Returned by the open-URL hook.
  bool openURLHookAnswer = false;
  // Read and written by the settings calls under mutex_; the test may preset both flags before any
  // call.
  bool autoLog = true;
  bool advertiserTracking = false;
  // Runs inside the launch hook, to let it change the settings.
  std::function<void(RecordingFacebook&)> duringLaunchHook;
  // The options the last launch hook received; empty when it got none.
  std::optional<uikit::LaunchOptions> launchOptionsSeen;
  // True when the last launch hook got options.
  bool launchHookSawOptions = false;

  bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>& application,
                                                const std::optional<uikit::LaunchOptions>& options) override;
  bool applicationOpenURLSourceApplicationAnnotation(const std::shared_ptr<uikit::UIApplication>& application,
                                                     const foundation::URL& url,
                                                     const std::optional<std::string>& sourceApplication,
                                                     const std::optional<foundation::Value>& annotation) override;
  bool isAutoLogAppEventsEnabled() override;
  void setAutoLogAppEventsEnabled(bool enabled) override;
  bool isAdvertiserTrackingEnabled() override;
  void setAdvertiserTrackingEnabled(bool enabled) override;
  void enableLoggingBehavior(facebook::LoggingBehavior behavior) override;
  bool isLoggingBehaviorEnabled(facebook::LoggingBehavior behavior) override;
  void activateApp() override;
  void configureWithNetworkerAppIDReporter(const std::shared_ptr<facebook::Networking>& networker,
                                           const std::string& appID,
                                           const std::shared_ptr<facebook::Reporting>& reporter) override;
  void enable() override;
  void handleURL(const foundation::URL& url) override;

 private:
  Trace& trace_;
  // Guards autoLog and advertiserTracking within the settings methods; the test's own reads and
  // writes of those fields do not take it.
  std::mutex mutex_;
  // The four overrides install this object as each Facebook interface; being declared last, they
  // are removed before the fields they read are destroyed.
  facebook::ApplicationDelegate::Override delegateOverride_{*this};
  facebook::Settings::Override settingsOverride_{*this};
  facebook::AppEvents::Override appEventsOverride_{*this};
  facebook::AEMReporter::Override reporterOverride_{*this};
};

// Keeps every request's handler until the test answers it, on whichever thread it likes.
class RecordingTracking final : public tracking::TrackingService {
 public:
  explicit RecordingTracking(Trace& trace);
  void requestTrackingAuthorization(tracking::AuthorizationHandler completion) override;
  void setAnswer(tracking::ATTrackingManagerAuthorizationStatus status) override;

  // Requests made and not yet answered.
  std::size_t pending() const;
  // Answers the oldest unanswered request on the calling thread.
  void answerNext(tracking::ATTrackingManagerAuthorizationStatus status);

 private:
  Trace& trace_;
  mutable std::mutex mutex_;
  // Oldest first; answerNext takes from the front.
  std::vector<tracking::AuthorizationHandler> handlers_;
  // Declared after the mutex and handlers, so requests can arrive only while both exist.
  Override override_{*this};
};

class RecordingProxy final : public bridge::ApplicationDelegateProxy {
 public:
  explicit RecordingProxy(Trace& trace);

  // Returned by the open-URL call.
  bool openURLAnswer = false;
  // Returned by the continue-activity call.
  bool continueAnswer = false;
  // The options of the latest open-URL call; empty until one arrives.
  std::optional<uikit::OpenURLOptions> optionsSeen;
  // The latest activity; null until a call, or when the call passed none.
  std::shared_ptr<uikit::NSUserActivity> activitySeen;
  // The restoration handler the delegate gave, kept until the test lets it go.
  uikit::RestorationHandler restorationHandler;

  bool applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>& application, const foundation::URL& url,
                                 const uikit::OpenURLOptions& options) override;
  bool applicationContinueUserActivityRestorationHandler(const std::shared_ptr<uikit::UIApplication>& application,
                                                         const std::shared_ptr<uikit::NSUserActivity>& activity,
                                                         uikit::RestorationHandler handler) override;

 private:
  Trace& trace_;
  // Declared last so the proxy is installed only once its fields exist.
  Override override_{*this};
};

// Answers as the test says, and keeps completions until the test runs or drops them.
class RecordingDynamicLinks final : public dynamiclinks::DynamicLinks {
 public:
  explicit RecordingDynamicLinks(Trace& trace);

  // Returned by every custom-scheme lookup; null by default.
  std::shared_ptr<dynamiclinks::DynamicLink> customSchemeAnswer;
  // False makes the service refuse universal links, and their completions are not kept.
  bool universalLinkAnswer = true;

  std::shared_ptr<dynamiclinks::DynamicLink> dynamicLinkFromCustomSchemeURL(const foundation::URL& url) override;
  bool handleUniversalLinkCompletion(const foundation::URL& url,
                                     dynamiclinks::UniversalLinkCompletion completion) override;
  void performDiagnosticsWithCompletion(dynamiclinks::DiagnosticsCompletion completion) override;
  void shortenLink(const dynamiclinks::DynamicLinkComponents& components,
                   dynamiclinks::ShortenCompletion completion) override;

  // Copies of the kept completions, in arrival order.
  std::vector<dynamiclinks::UniversalLinkCompletion> universalLinkCompletions();
  std::vector<dynamiclinks::ShortenCompletion> shortenCompletions();
  // Forgets both kinds of completion without running them.
  void dropCompletions();

 private:
  Trace& trace_;
  std::mutex mutex_;
  // Guarded by mutex_ along with shortenCompletions_.
  std::vector<dynamiclinks::UniversalLinkCompletion> universalLinkCompletions_;
  std::vector<dynamiclinks::ShortenCompletion> shortenCompletions_;
  // Declared last, so calls reach the double only while its mutex and lists exist.
  Override override_{*this};
};

}  // namespace support
