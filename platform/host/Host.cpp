#include "host/Host.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "foundation/Bundle.h"
#include "foundation/JSONDepth.h"
#include "foundation/JSONValue.h"
#include "foundation/Output.h"
#include "foundation/WorkQueue.h"
#include "host/LineReader.h"
#include "tracking/ATTrackingManager.h"

namespace host {

namespace {

// A step that cannot run as written; the message names what was wrong.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using foundation::quotedInput;

enum class Step {
  launch,
  becomeActive,
  resignActive,
  enterBackground,
  enterForeground,
  terminate,
  openURL,
  continueUserActivity,
  trackingAnswer,
  listen,
  call,
  settle,
};

constexpr std::array<std::pair<std::string_view, Step>, 12> steps{{
    {"launch", Step::launch},
    {"becomeActive", Step::becomeActive},
    {"resignActive", Step::resignActive},
    {"enterBackground", Step::enterBackground},
    {"enterForeground", Step::enterForeground},
    {"terminate", Step::terminate},
    {"openURL", Step::openURL},
    {"continueUserActivity", Step::continueUserActivity},
    {"trackingAnswer", Step::trackingAnswer},
    {"listen", Step::listen},
    {"call", Step::call},
    {"settle", Step::settle},
}};

std::optional<Step> stepNamed(std::string_view name) {
  for (const auto& [stepName, step] : steps) {
    if (stepName == name) return step;
  }
  return std::nullopt;
}

// Measured before anything recursive (a copy, a conversion into platform values, writing
// out) touches the argument. A member too deep is named by its key.
[[noreturn]] void nestedTooDeep(const std::string& step, const std::string& what) {
  std::string message = step;
  message.append(": ").append(what).append(" is nested deeper than ");
  message.append(std::to_string(foundation::maximumJSONDepth));
  throw StepError(message);
}

void requireNesting(const std::string& step, const nlohmann::json& argument) {
  if (!argument.is_object()) {
    if (foundation::nestedDeeperThan(argument)) nestedTooDeep(step, "the argument");
    return;
  }
  for (auto it = argument.begin(); it != argument.end(); ++it) {
    if (foundation::nestedDeeperThan(*it)) nestedTooDeep(step, quotedInput(it.key()));
  }
}

void allowOnly(const std::string& step, const nlohmann::json& argument, std::initializer_list<std::string_view> keys) {
  if (!argument.is_object()) throw StepError(step + ": the argument must be an object");
  for (auto it = argument.begin(); it != argument.end(); ++it) {
    bool known = false;
    for (std::string_view k : keys) known = known || it.key() == k;
    if (!known) throw StepError(step + ": unknown key " + quotedInput(it.key()));
  }
}

const std::string* optionalText(const std::string& step, const nlohmann::json& argument, const char* key) {
  auto it = argument.find(key);
  if (it == argument.end()) return nullptr;
  if (!it->is_string()) throw StepError(step + ": " + quotedInput(key) + " must be text");
  return &it->get_ref<const std::string&>();
}

const std::string& requiredText(const std::string& step, const nlohmann::json& argument, const char* key) {
  const std::string* text = optionalText(step, argument, key);
  if (text == nullptr) throw StepError(step + ": " + quotedInput(key) + " is missing");
  return *text;
}

foundation::URL requiredURL(const std::string& step, const std::string& key, const std::string& text) {
  auto url = foundation::URL::fromString(text);
  if (!url) throw StepError(step + ": " + quotedInput(key) + " is not a URL: " + quotedInput(text));
  return *url;
}

std::optional<foundation::Dictionary> optionalDictionary(const std::string& step, const nlohmann::json& argument,
                                                         const char* key) {
  auto it = argument.find(key);
  if (it == argument.end()) return std::nullopt;
  if (!it->is_object()) throw StepError(step + ": " + quotedInput(key) + " must be an object");
  return *foundation::valueFromJSON(*it).dictionary();
}

// A call's id as the web content gives it. Whole numbers above the signed range parse as
// unsigned ones, those below it as floating point: neither is an id.
std::optional<std::int64_t> callId(const nlohmann::json& id) {
  if (!id.is_number_integer()) return std::nullopt;
  if (id.is_number_unsigned() && id.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return id.get<std::int64_t>();
}

using LifeCycleCallback = void (uikit::UIApplicationDelegate::*)(const std::shared_ptr<uikit::UIApplication>&);

LifeCycleCallback lifeCycleCallback(Step step) {
  switch (step) {
    case Step::becomeActive:
      return &uikit::UIApplicationDelegate::applicationDidBecomeActive;
    case Step::resignActive:
      return &uikit::UIApplicationDelegate::applicationWillResignActive;
    case Step::enterBackground:
      return &uikit::UIApplicationDelegate::applicationDidEnterBackground;
    case Step::enterForeground:
      return &uikit::UIApplicationDelegate::applicationWillEnterForeground;
    default:
      return nullptr;
  }
}

}  // namespace

Host::Host(std::shared_ptr<uikit::UIApplication> application, std::shared_ptr<uikit::UIApplicationDelegate> delegate,
           std::shared_ptr<WebLog> webLog)
    : application_(std::move(application)),
      delegate_(std::move(delegate)),
      webLog_(std::move(webLog)),
      bridge_(std::make_shared<bridge::Bridge>(*webLog_)) {
  tracking::TrackingService::shared().setAnswer(
      static_cast<tracking::ATTrackingManagerAuthorizationStatus>(foundation::Bundle::main().trackingAuthorization()));
}

Host::~Host() {
  // Completions still queued may reach the plugins and the web log.
  foundation::WorkQueue::platform().waitUntilIdle();
}

int Host::play(std::string_view scenario) {
  LineReader lines(scenario);
  std::int64_t lineNumber = 0;
  while (auto line = lines.next()) playLine(*line, ++lineNumber);
  finish();
  return status();
}

bool Host::playLine(std::string_view line, std::int64_t lineNumber) {
  size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos || line[start] == '#') return true;
  try {
    if (terminated_) throw StepError("the app has terminated; the step is not played");
    // NUL is never part of JSON text, but the parser takes it for the end of the input and
    // would play the line as if nothing followed it.
    if (line.find('\0') != std::string_view::npos) throw StepError("the line is not JSON");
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
    allRan_ = false;
    return false;
  }
}

void Host::finish() {
  if (!terminated_) terminate();
}

int Host::status() const { return allRan_ && !webLog_->failed() ? 0 : 1; }

void Host::step(const std::string& name, nlohmann::json& argument, std::int64_t lineNumber) {
  std::optional<Step> kind = stepNamed(name);
  if (!kind) throw StepError("unknown step " + quotedInput(name));
  requireNesting(name, argument);
  switch (*kind) {
    case Step::launch:
      allowOnly(name, argument, {"options"});
      if (launched_) throw StepError("launch: the app has already launched");
      launch(optionalDictionary(name, argument, "options"));
      return;
    case Step::becomeActive:
    case Step::resignActive:
    case Step::enterBackground:
    case Step::enterForeground:
      allowOnly(name, argument, {});
      launchFirst();
      ((*delegate_).*lifeCycleCallback(*kind))(application_);
      return;
    case Step::terminate:
      allowOnly(name, argument, {});
      terminate();
      return;
    case Step::openURL: {
      allowOnly(name, argument, {"url", "options"});
      foundation::URL url = requiredURL(name, "url", requiredText(name, argument, "url"));
      uikit::OpenURLOptions options = optionalDictionary(name, argument, "options").value_or(uikit::OpenURLOptions{});
      launchFirst();
      delegate_->applicationOpenURLOptions(application_, url, options);
      return;
    }
    case Step::continueUserActivity: {
      allowOnly(name, argument, {"activityType", "webpageURL"});
      const std::string* type = optionalText(name, argument, "activityType");
      auto activity =
          std::make_shared<uikit::NSUserActivity>(type ? *type : std::string(uikit::NSUserActivityTypeBrowsingWeb));
      if (const std::string* page = optionalText(name, argument, "webpageURL")) {
        activity->setWebpageURL(requiredURL(name, "webpageURL", *page));
      }
      launchFirst();
      // The system's own restoration handler: nothing on this platform restores state.
      delegate_->applicationContinueUserActivityRestorationHandler(
          application_, activity, [](const std::optional<uikit::RestorableObjects>&) {});
      return;
    }
    case Step::trackingAnswer: {
      auto status = foundation::Bundle::trackingStatusFrom(argument);
      if (!status) {
        throw StepError(
            "trackingAnswer: the answer must be \"authorized\", \"denied\", \"restricted\", \"notDetermined\" or a "
            "non-negative whole number");
      }
      launchFirst();
      tracking::TrackingService::shared().setAnswer(
          static_cast<tracking::ATTrackingManagerAuthorizationStatus>(*status));
      return;
    }
    case Step::listen: {
      allowOnly(name, argument, {"plugin", "event"});
      const std::string& plugin = requiredText(name, argument, "plugin");
      const std::string& event = requiredText(name, argument, "event");
      launchFirst();
      if (!bridge_->addListener(plugin, event)) throw StepError("listen: there is no plugin " + quotedInput(plugin));
      return;
    }
    case Step::call: {
      allowOnly(name, argument, {"plugin", "method", "options", "id"});
      const std::string& plugin = requiredText(name, argument, "plugin");
      const std::string& method = requiredText(name, argument, "method");
      auto options = argument.find("options");
      if (options != argument.end() && !options->is_object()) throw StepError("call: \"options\" must be an object");
      std::int64_t id = lineNumber;
      if (auto given = argument.find("id"); given != argument.end()) {
        auto whole = callId(*given);
        if (!whole) throw StepError("call: \"id\" must be a whole number in the 64-bit range");
        id = *whole;
      }
      launchFirst();
      // The line is done with once the call is made: its options move to the call.
      bridge_->call(plugin, method, options != argument.end() ? std::move(*options) : nlohmann::json::object(),
                    [webLog = webLog_, id](const bridge::CallAnswer& answer) { webLog->receiveAnswer(id, answer); });
      return;
    }
    case Step::settle:
      allowOnly(name, argument, {});
      launchFirst();
      foundation::WorkQueue::platform().waitUntilIdle();
      return;
  }
}

void Host::launch(const std::optional<uikit::LaunchOptions>& options) {
  launched_ = true;
  delegate_->applicationDidFinishLaunchingWithOptions(application_, options);
  bridge_->loadPlugins();
}

void Host::launchFirst() {
  if (!launched_) launch(std::nullopt);
}

void Host::terminate() {
  launchFirst();
  foundation::WorkQueue::platform().waitUntilIdle();
  delegate_->applicationWillTerminate(application_);
  terminated_ = true;
}

}  // namespace host
