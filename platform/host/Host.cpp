#include "host/Host.h"

#include <initializer_list>
#include <stdexcept>

#include "foundation/Bundle.h"
#include "foundation/JSONValue.h"
#include "foundation/Output.h"
#include "foundation/WorkQueue.h"
#include "tracking/ATTrackingManager.h"

namespace host {

namespace {

// A step that cannot run as written; the message names what was wrong.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

void allowOnly(const std::string& step, const nlohmann::json& argument, std::initializer_list<std::string_view> keys) {
  if (!argument.is_object()) throw StepError(step + ": the argument must be an object");
  for (const auto& [key, value] : argument.items()) {
    bool known = false;
    for (std::string_view k : keys) known = known || key == k;
    if (!known) throw StepError(step + ": unknown key " + inQuotes(key));
  }
}

const std::string* optionalText(const std::string& step, const nlohmann::json& argument, const char* key) {
  auto it = argument.find(key);
  if (it == argument.end()) return nullptr;
  if (!it->is_string()) throw StepError(step + ": " + inQuotes(key) + " must be text");
  return &it->get_ref<const std::string&>();
}

const std::string& requiredText(const std::string& step, const nlohmann::json& argument, const char* key) {
  const std::string* text = optionalText(step, argument, key);
  if (text == nullptr) throw StepError(step + ": " + inQuotes(key) + " is missing");
  return *text;
}

foundation::URL requiredURL(const std::string& step, const std::string& key, const std::string& text) {
  auto url = foundation::URL::fromString(text);
  if (!url) throw StepError(step + ": " + inQuotes(key) + " is not a URL: " + inQuotes(text));
  return *url;
}

std::optional<foundation::Dictionary> optionalDictionary(const std::string& step, const nlohmann::json& argument,
                                                         const char* key) {
  auto it = argument.find(key);
  if (it == argument.end()) return std::nullopt;
  if (!it->is_object()) throw StepError(step + ": " + inQuotes(key) + " must be an object");
  return *foundation::valueFromJSON(*it).dictionary();
}

}  // namespace

Host::Host(std::shared_ptr<uikit::UIApplication> application, std::shared_ptr<uikit::UIApplicationDelegate> delegate,
           std::ostream& webLog)
    : application_(std::move(application)),
      delegate_(std::move(delegate)),
      webLog_(std::make_shared<WebLog>(webLog)),
      bridge_(std::make_shared<bridge::Bridge>(*webLog_)) {
  tracking::TrackingService::shared().setAnswer(
      static_cast<tracking::ATTrackingManagerAuthorizationStatus>(foundation::Bundle::main().trackingAuthorization()));
}

Host::~Host() {
  // Completions still queued may reach the plugins and the web log.
  foundation::WorkQueue::platform().waitUntilIdle();
}

int Host::play(std::istream& scenario) {
  bool allRan = true;
  std::string line;
  std::int64_t lineNumber = 0;
  while (std::getline(scenario, line)) {
    ++lineNumber;
    allRan = playLine(line, lineNumber) && allRan;
  }
  finish();
  return allRan ? 0 : 1;
}

bool Host::playLine(const std::string& line, std::int64_t lineNumber) {
  size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string::npos || line[start] == '#') return true;
  try {
    if (terminated_) throw StepError("the app has terminated; the step is not played");
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded()) throw StepError("the line is not JSON");
    if (!parsed.is_object() || parsed.size() != 1) {
      throw StepError("a step is an object with one key, the step's name");
    }
    // The object's own iterator: its key and value live as long as `parsed` does.
    auto only = parsed.begin();
    step(only.key(), only.value(), lineNumber);
    return true;
  } catch (const StepError& error) {
    foundation::printDiagnostic("scenario:" + std::to_string(lineNumber) + ": " + error.what());
    return false;
  }
}

void Host::finish() {
  if (!terminated_) terminate();
}

void Host::step(const std::string& name, const nlohmann::json& argument, std::int64_t lineNumber) {
  if (name == "launch") {
    allowOnly(name, argument, {"options"});
    if (launched_) throw StepError("launch: the app has already launched");
    launch(optionalDictionary(name, argument, "options"));
    return;
  }
  using Callback = void (uikit::UIApplicationDelegate::*)(const std::shared_ptr<uikit::UIApplication>&);
  static const std::initializer_list<std::pair<std::string_view, Callback>> lifeCycle{
      {"becomeActive", &uikit::UIApplicationDelegate::applicationDidBecomeActive},
      {"resignActive", &uikit::UIApplicationDelegate::applicationWillResignActive},
      {"enterBackground", &uikit::UIApplicationDelegate::applicationDidEnterBackground},
      {"enterForeground", &uikit::UIApplicationDelegate::applicationWillEnterForeground},
  };
  for (const auto& [stepName, callback] : lifeCycle) {
    if (name == stepName) {
      allowOnly(name, argument, {});
      if (!launched_) launch(std::nullopt);
      ((*delegate_).*callback)(application_);
      return;
    }
  }
  if (name == "terminate") {
    allowOnly(name, argument, {});
    terminate();
    return;
  }
  if (name == "openURL") {
    allowOnly(name, argument, {"url", "options"});
    foundation::URL url = requiredURL(name, "url", requiredText(name, argument, "url"));
    uikit::OpenURLOptions options = optionalDictionary(name, argument, "options").value_or(uikit::OpenURLOptions{});
    if (!launched_) launch(std::nullopt);
    delegate_->applicationOpenURLOptions(application_, url, options);
    return;
  }
  if (name == "continueUserActivity") {
    allowOnly(name, argument, {"activityType", "webpageURL"});
    const std::string* type = optionalText(name, argument, "activityType");
    auto activity =
        std::make_shared<uikit::NSUserActivity>(type ? *type : std::string(uikit::NSUserActivityTypeBrowsingWeb));
    if (const std::string* page = optionalText(name, argument, "webpageURL")) {
      activity->setWebpageURL(requiredURL(name, "webpageURL", *page));
    }
    if (!launched_) launch(std::nullopt);
    // The system's own restoration handler: nothing on this platform restores state.
    delegate_->applicationContinueUserActivityRestorationHandler(application_, activity,
                                                                 [](const std::optional<uikit::RestorableObjects>&) {});
    return;
  }
  if (name == "trackingAnswer") {
    auto status = foundation::Bundle::trackingStatusFrom(argument);
    if (!status) {
      throw StepError(
          "trackingAnswer: the answer must be \"authorized\", \"denied\", \"restricted\", \"notDetermined\" or a "
          "non-negative whole number");
    }
    if (!launched_) launch(std::nullopt);
    tracking::TrackingService::shared().setAnswer(static_cast<tracking::ATTrackingManagerAuthorizationStatus>(*status));
    return;
  }
  if (name == "listen") {
    allowOnly(name, argument, {"plugin", "event"});
    const std::string& plugin = requiredText(name, argument, "plugin");
    const std::string& event = requiredText(name, argument, "event");
    if (!launched_) launch(std::nullopt);
    if (!bridge_->addListener(plugin, event)) throw StepError("listen: there is no plugin " + inQuotes(plugin));
    return;
  }
  if (name == "call") {
    allowOnly(name, argument, {"plugin", "method", "options", "id"});
    const std::string& plugin = requiredText(name, argument, "plugin");
    const std::string& method = requiredText(name, argument, "method");
    nlohmann::json options = nlohmann::json::object();
    if (auto it = argument.find("options"); it != argument.end()) {
      if (!it->is_object()) throw StepError("call: \"options\" must be an object");
      options = *it;
    }
    std::int64_t id = lineNumber;
    if (auto it = argument.find("id"); it != argument.end()) {
      if (!it->is_number_integer()) throw StepError("call: \"id\" must be a whole number");
      id = it->get<std::int64_t>();
    }
    if (!launched_) launch(std::nullopt);
    bridge_->call(plugin, method, std::move(options),
                  [webLog = webLog_, id](const bridge::CallAnswer& answer) { webLog->receiveAnswer(id, answer); });
    return;
  }
  if (name == "settle") {
    allowOnly(name, argument, {});
    foundation::WorkQueue::platform().waitUntilIdle();
    return;
  }
  throw StepError("unknown step " + inQuotes(name));
}

void Host::launch(const std::optional<uikit::LaunchOptions>& options) {
  launched_ = true;
  delegate_->applicationDidFinishLaunchingWithOptions(application_, options);
  bridge_->loadPlugins();
}

void Host::terminate() {
  if (!launched_) launch(std::nullopt);
  foundation::WorkQueue::platform().waitUntilIdle();
  delegate_->applicationWillTerminate(application_);
  terminated_ = true;
}

}  // namespace host
