/*
 * Answers the platform's application-delegate callbacks by sending launch, activation and opened
 * URLs to Firebase and the Facebook SDK, and the rest to the bridge's shared
 * ApplicationDelegateProxy. Launch configures Firebase, runs the Facebook launch hook and turns on
 * app-events logging. Each activation asks for tracking authorization, whose static completion
 * sets the Facebook advertiser-tracking flag. An opened URL goes to the Facebook AEM reporter and
 * delegate first and reaches the proxy only when the Facebook delegate declines it, while user
 * activities always go to the proxy.
 */
#include "app-shell/AppDelegate.h"

#include <string_view>

#include "platform/bridge/ApplicationDelegateProxy.h"
#include "platform/facebook/FacebookSDK.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/foundation/Output.h"

#ifndef KORVANE_FACEBOOK_APP_ID
#error "KORVANE_FACEBOOK_APP_ID must be defined by the build"
#endif

namespace App {

namespace {

// The app's identifier with the Facebook SDK, fixed by the build.
constexpr std::string_view facebookAppID = KORVANE_FACEBOOK_APP_ID;
// The build stops here unless the defined identifier is exactly 15 characters long.
static_assert(facebookAppID.size() == 15, "the Facebook application identifier has 15 digits");

// Registers the class under "AppDelegate", the name that DelegateClassRegistry::make is given to
// create the delegate, so the two names must stay equal.
const uikit::DelegateClass<AppDelegate> registration{"AppDelegate"};

}  // namespace

AppDelegate::AppDelegate() : window_(nullptr) {}

void AppDelegate::setWindow(std::shared_ptr<uikit::UIWindow> window) {
  // The parameter holds the new window until the field does, so storing the window the
  // field already holds keeps it alive.
  window_ = std::move(window);
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>& application,
                                                           const std::optional<uikit::LaunchOptions>& launchOptions) {
  // Firebase is configured before any Facebook call, on every launch.
  firebase::FirebaseApp::configure();
  facebook::ApplicationDelegate::sharedInstance().applicationDidFinishLaunchingWithOptions(application, launchOptions);
  // Read after the launch hook, which may change it.
  bool autoLog = facebook::Settings::shared().isAutoLogAppEventsEnabled();
  // Printed before the logging behaviour changes, so it reports the setting the launch hook left.
  foundation::print(std::string("Facebook: check if autolog enabled: ") + (autoLog ? "true" : "false"));
  facebook::Settings::shared().enableLoggingBehavior(facebook::LoggingBehavior::appEvents);
  // Launch never reports failure, whatever the options hold.
  return true;
}

// These four callbacks do nothing.
void AppDelegate::applicationWillResignActive(const std::shared_ptr<uikit::UIApplication>&) {}
void AppDelegate::applicationDidEnterBackground(const std::shared_ptr<uikit::UIApplication>&) {}
void AppDelegate::applicationWillEnterForeground(const std::shared_ptr<uikit::UIApplication>&) {}
void AppDelegate::applicationWillTerminate(const std::shared_ptr<uikit::UIApplication>&) {}

void AppDelegate::applicationDidBecomeActive(const std::shared_ptr<uikit::UIApplication>&) {
  // Asked on every activation; app events are activated right after, without waiting for the
  // answer.
  tracking::ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(
      &AppDelegate::handleTrackingAuthorization);
  facebook::AppEvents::shared().activateApp();
}

void AppDelegate::handleTrackingAuthorization(tracking::ATTrackingManagerAuthorizationStatus status) {
  using Status = tracking::ATTrackingManagerAuthorizationStatus;
  switch (status) {
    case Status::authorized:
      foundation::print("Asking for ATT permissions (authorized)");
      break;
    case Status::denied:
      foundation::print("Asking for ATT permissions (denied)");
      break;
    default:
      foundation::print("Asking for ATT permissions (default)");
      break;
  }
  // Only an authorized status enables advertiser tracking; denied and every other status turn it
  // off.
  facebook::Settings::shared().setAdvertiserTrackingEnabled(status == Status::authorized);
}

bool AppDelegate::applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>& application,
                                            const foundation::URL& url, const uikit::OpenURLOptions& options) {
  auto& reporter = facebook::AEMReporter::shared();
  // The reporter is configured and enabled again on every opened URL, with no networker or
  // reporter given, before it sees the URL.
  reporter.configureWithNetworkerAppIDReporter(nullptr, std::string(facebookAppID), nullptr);
  reporter.enable();
  reporter.handleURL(url);

  auto& facebookDelegate = facebook::ApplicationDelegate::sharedInstance();
  std::optional<std::string> sourceApplication;
  if (auto it = options.find(uikit::UIApplicationOpenURLOptionsSourceApplicationKey); it != options.end()) {
    // A source-application entry that is not text is treated as absent.
    if (const std::string* text = it->second.text()) sourceApplication = *text;
  }
  std::optional<foundation::Value> annotation;
  if (auto it = options.find(uikit::UIApplicationOpenURLOptionsAnnotationKey); it != options.end()) {
    // The annotation is passed on whatever kind of value it holds.
    annotation = it->second;
  }
  // A URL the Facebook delegate accepts ends here; only the others reach the proxy, with the
  // options unchanged.
  if (facebookDelegate.applicationOpenURLSourceApplicationAnnotation(application, url, sourceApplication, annotation)) {
    return true;
  }
  return bridge::ApplicationDelegateProxy::shared().applicationOpenURLOptions(application, url, options);
}

bool AppDelegate::applicationContinueUserActivityRestorationHandler(
    const std::shared_ptr<uikit::UIApplication>& application,
    const std::shared_ptr<uikit::NSUserActivity>& userActivity, const uikit::RestorationHandler& restorationHandler) {
  // The forwarding handler owns its copy of the system's handler; the proxy alone decides how
  // long it, and with it the system's handler, lives.
  uikit::RestorationHandler forwarding =
      [systemHandler = restorationHandler](std::optional<uikit::RestorableObjects> restorableObjects) {
        systemHandler(std::move(restorableObjects));
      };
  // The answer is the proxy's alone; this delegate adds only the wrapping of the system's handler.
  return bridge::ApplicationDelegateProxy::shared().applicationContinueUserActivityRestorationHandler(
      application, userActivity, std::move(forwarding));
}

}  // namespace App
