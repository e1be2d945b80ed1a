/*
 * Records each call of the platform-service doubles into the shared Trace as one readable line,
 * and keeps the callbacks the services hand over until the test runs or drops them. Answers come
 * from public fields that the test sets beforehand. The doubles that keep callbacks guard them
 * with a mutex, and a handler is run, or dropped completions are destroyed, only after that lock
 * is released, so a callback may call back into the same double from any thread.
 */
#include "tests/support/Doubles.h"

namespace support {

// An empty optional prints as none; a value uses its debug description.
std::string describe(const std::optional<foundation::Value>& value) {
  return value ? value->debugDescription() : "none";
}

// Strings are quoted so that a present value is told apart from none.
std::string describe(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "none"; }

namespace {
// Local to this file, for the optional URL of link components.
std::string describe(const std::optional<foundation::URL>& url) {
  return url ? std::string(url->absoluteString()) : "none";
}
}  // namespace

// With hasDefaultApp, defaultApp answers an app before any configure call; otherwise it answers
// null until configure runs.
RecordingFirebase::RecordingFirebase(Trace& trace, bool hasDefaultApp) : trace_(trace) {
  if (hasDefaultApp) app_ = std::make_shared<firebase::FirebaseApp>("__FIRAPP_DEFAULT");
}

void RecordingFirebase::configure() {
  trace_.add("firebase.configure");
  // Creates the app only once; later configure calls are traced but keep the same app.
  if (!app_) app_ = std::make_shared<firebase::FirebaseApp>("__FIRAPP_DEFAULT");
}

std::shared_ptr<firebase::FirebaseApp> RecordingFirebase::defaultApp() {
  trace_.add("firebase.defaultApp");
  return app_;
}

RecordingFacebook::RecordingFacebook(Trace& trace) : trace_(trace) {}

bool RecordingFacebook::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>&,
                                                                 const std::optional<uikit::LaunchOptions>& options) {
  // Traced before the fields are set and before duringLaunchHook runs, so the trace shows this
  // line ahead of any settings the hook changes.
  trace_.add("facebook.launchHook options=" +
             (options ? foundation::Value(*options).debugDescription() : std::string("none")));
  launchHookSawOptions = options.has_value();
  launchOptionsSeen = options;
  // The hook sees launchOptionsSeen already updated.
  if (duringLaunchHook) duringLaunchHook(*this);
  return launchHookAnswer;
}

bool RecordingFacebook::applicationOpenURLSourceApplicationAnnotation(
    const std::shared_ptr<uikit::UIApplication>&, const foundation::URL& url,
    const std::optional<std::string>& sourceApplication, const std::optional<foundation::Value>& annotation) {
  trace_.add("facebook.openURLHook url=" + std::string(url.absoluteString()) +
             " source=" + describe(sourceApplication) + " annotation=" + describe(annotation));
  return openURLHookAnswer;
}

bool RecordingFacebook::isAutoLogAppEventsEnabled() {
  trace_.add("facebook.settings.isAutoLogAppEventsEnabled");
  std::lock_guard lock(mutex_);
  return autoLog;
}

void RecordingFacebook::setAutoLogAppEventsEnabled(bool enabled) {
  trace_.add(std::string("facebook.settings.setAutoLogAppEventsEnabled ") + (enabled ? "true" : "false"));
  std::lock_guard lock(mutex_);
  autoLog = enabled;
}

bool RecordingFacebook::isAdvertiserTrackingEnabled() {
  std::lock_guard lock(mutex_);
  return advertiserTracking;
}

void RecordingFacebook::setAdvertiserTrackingEnabled(bool enabled) {
  trace_.add(std::string("facebook.settings.setAdvertiserTrackingEnabled ") + (enabled ? "true" : "false"));
  std::lock_guard lock(mutex_);
  advertiserTracking = enabled;
}

void RecordingFacebook::enableLoggingBehavior(facebook::LoggingBehavior behavior) {
  trace_.add(std::string("facebook.settings.enableLoggingBehavior ") + facebook::loggingBehaviorName(behavior));
}

// Always reports the behavior as off, whatever enableLoggingBehavior recorded.
bool RecordingFacebook::isLoggingBehaviorEnabled(facebook::LoggingBehavior) { return false; }

void RecordingFacebook::activateApp() { trace_.add("facebook.appEvents.activateApp"); }

void RecordingFacebook::configureWithNetworkerAppIDReporter(const std::shared_ptr<facebook::Networking>& networker,
                                                            const std::string& appID,
                                                            const std::shared_ptr<facebook::Reporting>& reporter) {
  // Only the presence of the networker and reporter is recorded, as some or none.
  trace_.add(std::string("facebook.aem.configure networker=") + (networker ? "some" : "none") + " appID=" + appID +
             " reporter=" + (reporter ? "some" : "none"));
}

void RecordingFacebook::enable() { trace_.add("facebook.aem.enable"); }

void RecordingFacebook::handleURL(const foundation::URL& url) {
  trace_.add("facebook.aem.handleURL " + std::string(url.absoluteString()));
}

RecordingTracking::RecordingTracking(Trace& trace) : trace_(trace) {}

// The handler is kept, not run; nothing answers it until answerNext.
void RecordingTracking::requestTrackingAuthorization(tracking::AuthorizationHandler completion) {
  trace_.add("tracking.request");
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(completion));
}

void RecordingTracking::setAnswer(tracking::ATTrackingManagerAuthorizationStatus status) {
  // Only traced; the status does not reach kept handlers.
  trace_.add("tracking.setAnswer " + std::to_string(static_cast<std::uint64_t>(status)));
}

std::size_t RecordingTracking::pending() const {
  std::lock_guard lock(mutex_);
  return handlers_.size();
}

// Takes the oldest handler out under the lock and calls it after releasing it, so the handler may
// request again without deadlocking on the non-recursive mutex; with none pending it does nothing.
void RecordingTracking::answerNext(tracking::ATTrackingManagerAuthorizationStatus status) {
  tracking::AuthorizationHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (handlers_.empty()) return;
    handler = std::move(handlers_.front());
    handlers_.erase(handlers_.begin());
  }
  handler(status);
}

RecordingProxy::RecordingProxy(Trace& trace) : trace_(trace) {}

bool RecordingProxy::applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>&, const foundation::URL& url,
                                               const uikit::OpenURLOptions& options) {
  trace_.add("proxy.openURL url=" + std::string(url.absoluteString()) +
             " options=" + foundation::Value(options).debugDescription());
  // Overwritten on each call, so only the latest options remain.
  optionsSeen = options;
  return openURLAnswer;
}

bool RecordingProxy::applicationContinueUserActivityRestorationHandler(
    const std::shared_ptr<uikit::UIApplication>&, const std::shared_ptr<uikit::NSUserActivity>& activity,
    uikit::RestorationHandler handler) {
  trace_.add("proxy.continueUserActivity type=" + (activity ? activity->activityType() : std::string("none")));
  activitySeen = activity;
  // The handler is kept, so whatever it captured stays alive until the test resets this field.
  restorationHandler = std::move(handler);
  return continueAnswer;
}

RecordingDynamicLinks::RecordingDynamicLinks(Trace& trace) : trace_(trace) {}

std::shared_ptr<dynamiclinks::DynamicLink> RecordingDynamicLinks::dynamicLinkFromCustomSchemeURL(
    const foundation::URL& url) {
  trace_.add("dynamicLinks.customScheme " + std::string(url.absoluteString()));
  // Answers the same pointer each time; null unless the test set one.
  return customSchemeAnswer;
}

bool RecordingDynamicLinks::handleUniversalLinkCompletion(const foundation::URL& url,
                                                          dynamiclinks::UniversalLinkCompletion completion) {
  trace_.add("dynamicLinks.universalLink " + std::string(url.absoluteString()));
  // As the service promises: a refused link's completion is let go at once, here as the
  // parameter goes out of scope, and never runs.
  if (!universalLinkAnswer) return false;
  // Kept completions run only when the test takes them from universalLinkCompletions and calls
  // them.
  std::lock_guard lock(mutex_);
  universalLinkCompletions_.push_back(std::move(completion));
  return true;
}

void RecordingDynamicLinks::performDiagnosticsWithCompletion(dynamiclinks::DiagnosticsCompletion completion) {
  // The completion is neither kept nor run.
  trace_.add(std::string("dynamicLinks.diagnostics completion=") + (completion ? "some" : "none"));
}

void RecordingDynamicLinks::shortenLink(const dynamiclinks::DynamicLinkComponents& components,
                                        dynamiclinks::ShortenCompletion completion) {
  trace_.add("dynamicLinks.shorten " + describe(components.url()));
  std::lock_guard lock(mutex_);
  shortenCompletions_.push_back(std::move(completion));
}

std::vector<dynamiclinks::UniversalLinkCompletion> RecordingDynamicLinks::universalLinkCompletions() {
  std::lock_guard lock(mutex_);
  // Answers copies; the kept ones stay until dropCompletions.
  return universalLinkCompletions_;
}

std::vector<dynamiclinks::ShortenCompletion> RecordingDynamicLinks::shortenCompletions() {
  std::lock_guard lock(mutex_);
  return shortenCompletions_;
}

// Swaps both lists out under the lock; the completions, and anything they captured, are destroyed
// as the locals leave scope, after the lock is released.
void RecordingDynamicLinks::dropCompletions() {
  std::vector<dynamiclinks::UniversalLinkCompletion> universal;
  std::vector<dynamiclinks::ShortenCompletion> shorten;
  {
    std::lock_guard lock(mutex_);
    universal.swap(universalLinkCompletions_);
    shorten.swap(shortenCompletions_);
  }
}

}  // namespace support
