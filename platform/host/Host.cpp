/*
 * Plays a scenario to the application delegate and the bridge, one line at a time. Each line is
 * trimmed and skipped when it is blank or a '#' comment; otherwise it is parsed as a one-key JSON
 * object that names a Step, its argument is checked for nesting depth and allowed keys, and then
 * it goes to a delegate callback, the tracking service, the bridge or the platform WorkQueue. A
 * failing line is reported as "scenario:N: ..." on standard error and clears allRan_, which, with
 * the web log's state, decides the exit status. Every played step leaves the app launched, and
 * once it has terminated no further step is played.
 */
#include "platform/host/Host.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSONDepth.h"
#include "platform/foundation/JSONValue.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/host/LineReader.h"
#include "platform/tracking/ATTrackingManager.h"

namespace host {

// The steps a scenario line can hold.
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

namespace {

using foundation::InputError;
using foundation::quotedInput;
using foundation::Result;

// A line that cannot run as written: the reason, and the key at fault (empty: the line, or the
// step's argument, as a whole). A step's error is reported after the step's name.
InputError lineError(std::string reason, std::string path = "") {
  return InputError{std::move(path), std::move(reason)};
}

// The array's size must match its entries; a Step left out of this table can never be named by a
// line.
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

// A linear, exact and case-sensitive search.
std::optional<Step> stepNamed(std::string_view name) {
  for (const auto& [stepName, step] : steps) {
    if (stepName == name) return step;
  }
  return std::nullopt;
}

// Measured before anything recursive (a copy, a conversion into platform values, writing
// out) touches the argument. A member too deep is named by its key.
Result<void> requireNesting(const nlohmann::json& argument) {
  // With maximumJSONDepth at 512 this reads "is nested deeper than 512".
  const std::string tooDeep = "is nested deeper than " + std::to_string(foundation::maximumJSONDepth);
  // An argument that is not an object, such as trackingAnswer's text or number, is measured as a
  // whole; an object's members are measured one by one so the error can name the key.
  if (!argument.is_object()) {
    if (foundation::nestedDeeperThan(argument)) return lineError("the argument " + tooDeep);
    return {};
  }
  for (auto it = argument.begin(); it != argument.end(); ++it) {
    // Reports the first member that is too deep, in the object's own iteration order.
    if (foundation::nestedDeeperThan(*it)) return lineError(tooDeep, it.key());
  }
  return {};
}

Result<void> allowOnly(const nlohmann::json& argument, std::initializer_list<std::string_view> keys) {
  // Even steps that take no keys need an object: {"terminate": null} is refused, while
  // {"terminate": {}} passes.
  if (!argument.is_object()) return lineError("the argument must be an object");
  for (auto it = argument.begin(); it != argument.end(); ++it) {
    bool known = false;
    // With an empty key list, any key at all is unknown.
    for (std::string_view k : keys) known = known || it.key() == k;
    if (!known) return lineError("unknown key " + quotedInput(it.key()));
  }
  return {};
}

// The line's own text, valid until the line is thrown away after its step. Null when the
// argument does not hold the key.
Result<const std::string*> optionalText(const nlohmann::json& argument, const char* key) {
  auto it = argument.find(key);
  // A missing key is success with null, which keeps it apart from a key holding something other
  // than text.
  if (it == argument.end()) return static_cast<const std::string*>(nullptr);
  if (!it->is_string()) return lineError("must be text", key);
  // The pointer is into `argument`, so it is only valid while the parsed line lives.
  return &it->get_ref<const std::string&>();
}

// Never null.
Result<const std::string*> requiredText(const nlohmann::json& argument, const char* key) {
  Result<const std::string*> text = optionalText(argument, key);
  // Errors pass through unchanged; only a missing key becomes "is missing".
  if (text && *text == nullptr) return lineError("is missing", key);
  return text;
}

// Never none.
Result<std::optional<foundation::URL>> requiredURL(const std::string& key, const std::string& text) {
  auto url = foundation::URL::fromString(text);
  // Text that does not parse is quoted and cut as echoed input; empty text fails as well, since
  // fromString answers none for it.
  if (!url) return lineError("is not a URL: " + quotedInput(text), key);
  return url;
}

Result<std::optional<foundation::Dictionary>> optionalDictionary(const nlohmann::json& argument, const char* key) {
  auto it = argument.find(key);
  if (it == argument.end()) return std::optional<foundation::Dictionary>();
  if (!it->is_object()) return lineError("must be an object", key);
  // The value is converted only after is_object() has passed and requireNesting has already
  // bounded its depth.
  return std::optional<foundation::Dictionary>(*foundation::valueFromJSON(*it).dictionary());
}

// A call's id as the web content gives it. Whole numbers above the signed range parse as
// unsigned ones, those below it as floating point: neither is an id.
std::optional<std::int64_t> callId(const nlohmann::json& id) {
  // Floating-point numbers are refused, even 1.0.
  if (!id.is_number_integer()) return std::nullopt;
  // For example 9223372036854775808 parses as unsigned, is above INT64_MAX and is refused, while
  // 9223372036854775807 is taken.
  if (id.is_number_unsigned() && id.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return id.get<std::int64_t>();
}

// The line's one step, an object with one key that names a known step, or what is wrong with
// the line as a whole.
Result<nlohmann::json> parseStep(std::string_view line) {
  // NUL is never part of JSON text, but the parser takes it for the end of the input and
  // would play the line as if nothing followed it.
  if (line.find('\0') != std::string_view::npos) return lineError("the line is not JSON");
  // The non-throwing form: text that is not JSON gives a discarded value instead of an exception.
  nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  if (parsed.is_discarded()) return lineError("the line is not JSON");
  // Both {} and {"launch": {}, "terminate": {}} are refused here.
  if (!parsed.is_object() || parsed.size() != 1) return lineError("a step is an object with one key, the step's name");
  // Only the name is checked here; step() checks the argument.
  if (!stepNamed(parsed.begin().key())) return lineError("unknown step " + quotedInput(parsed.begin().key()));
  return Result<nlohmann::json>(boost::system::in_place_value, std::move(parsed));
}

using LifeCycleCallback = void (uikit::UIApplicationDelegate::*)(const std::shared_ptr<uikit::UIApplication>&);

// Only the four life-cycle steps have a callback; every other step answers null, so a caller must
// pass one of those four before calling through the result.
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
  // Seeds the tracking answer from the bundle's setting before any line plays; a trackingAnswer
  // step replaces it later.
  tracking::TrackingService::shared().setAnswer(
      static_cast<tracking::ATTrackingManagerAuthorizationStatus>(foundation::Bundle::main().trackingAuthorization()));
}

Host::~Host() {
  // Completions still queued may reach the plugins and the web log.
  foundation::WorkQueue::platform().waitUntilIdle();
}

// The number counts every line read, including blank, comment and too-long lines, so each report
// names the same line as the scenario text.
int Host::play(LineReader& lines, std::string_view name) {
  std::int64_t lineNumber = 0;
  while (auto line = lines.next()) {
    ++lineNumber;
    // A line over the limit is reported and skipped, and the lines after it are still played.
    if (line->tooLong) {
      static_assert(maximumLineLength == std::size_t{16} * 1024 * 1024, "the report names the limit");
      reportLine(lineNumber, "the line is longer than 16 MiB");
    } else {
      playLine(line->text, lineNumber);
    }
  }
  // The reader's error is printed after every line read before it has been played.
  if (lines.error() != 0) {
    foundation::printDiagnostic("korvane-app: " + std::string(name) + ": " +
                                std::generic_category().message(lines.error()));
  }
  // A scenario without a terminate step still ends with applicationWillTerminate, and an empty
  // scenario launches and then terminates.
  finish();
  return status();
}

// Plays a scenario held in memory, with "the scenario" as the name its read errors are reported
// under.
int Host::play(std::string_view scenario) {
  LineReader lines(scenario);
  return play(lines, "the scenario");
}

bool Host::playLine(std::string_view line, std::int64_t lineNumber) {
  // Leading spaces, tabs and carriage returns are skipped; a line that is blank or begins with '#'
  // after them counts as run.
  size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos || line[start] == '#') return true;
  // After termination, every line that is not blank or a comment is an error, and it is not
  // parsed.
  if (terminated_) return reportLine(lineNumber, "the app has terminated; the step is not played");
  Result<nlohmann::json> parsed = parseStep(line);
  if (!parsed) return reportLine(lineNumber, foundation::describe(parsed.error()));
  // The object's own iterator: its key and value live as long as `parsed` does.
  auto only = parsed->begin();
  // stepNamed cannot answer none here, because parseStep already checked the name.
  Result<void> played = step(*stepNamed(only.key()), only.value(), lineNumber);
  // The step's name leads the reason, for example "openURL: \"url\" is missing".
  if (!played) return reportLine(lineNumber, only.key() + ": " + foundation::describe(played.error()));
  return true;
}

// Always answers false so that callers can return it directly; once allRan_ is cleared, no later
// line sets it back.
bool Host::reportLine(std::int64_t lineNumber, std::string_view message) {
  foundation::printDiagnostic("scenario:" + std::to_string(lineNumber) + ": " + std::string(message));
  allRan_ = false;
  return false;
}

void Host::finish() {
  if (!terminated_) terminate();
}

// Status 0 only when every line ran, the web log did not fail and no call was let go without an
// answer.
int Host::status() const { return allRan_ && !webLog_->failed() && !webLog_->anyCallLetGo() ? 0 : 1; }

Result<void> Host::step(Step kind, nlohmann::json& argument, std::int64_t lineNumber) {
  // The depth is checked before any check or conversion that recurses into the argument.
  if (auto nesting = requireNesting(argument); !nesting) return nesting;
  switch (kind) {
    case Step::launch: {
      if (auto keys = allowOnly(argument, {"options"}); !keys) return keys;
      // Any earlier step that launched the app implicitly also makes a later launch step fail
      // here.
      if (launched_) return lineError("the app has already launched");
      auto options = optionalDictionary(argument, "options");
      if (!options) return options.error();
      launch(*options);
      return {};
    }
    case Step::becomeActive:
    case Step::resignActive:
    case Step::enterBackground:
    case Step::enterForeground:
      // An empty key list: the argument must be {}.
      if (auto keys = allowOnly(argument, {}); !keys) return keys;
      launchFirst();
      ((*delegate_).*lifeCycleCallback(kind))(application_);
      return {};
    case Step::terminate:
      if (auto keys = allowOnly(argument, {}); !keys) return keys;
      terminate();
      return {};
    case Step::openURL: {
      if (auto keys = allowOnly(argument, {"url", "options"}); !keys) return keys;
      auto text = requiredText(argument, "url");
      if (!text) return text.error();
      auto url = requiredURL("url", **text);
      if (!url) return url.error();
      auto options = optionalDictionary(argument, "options");
      if (!options) return options.error();
      launchFirst();
      // When options are absent, an empty OpenURLOptions is passed.
      delegate_->applicationOpenURLOptions(application_, **url, options->value_or(uikit::OpenURLOptions{}));
      return {};
    }
    case Step::continueUserActivity: {
      if (auto keys = allowOnly(argument, {"activityType", "webpageURL"}); !keys) return keys;
      auto type = optionalText(argument, "activityType");
      if (!type) return type.error();
      // Without an activityType the activity is a browsing-web activity.
      auto activity =
          std::make_shared<uikit::NSUserActivity>(*type ? **type : std::string(uikit::NSUserActivityTypeBrowsingWeb));
      auto page = optionalText(argument, "webpageURL");
      if (!page) return page.error();
      if (*page != nullptr) {
        auto url = requiredURL("webpageURL", **page);
        if (!url) return url.error();
        activity->setWebpageURL(std::move(*url));
      }
      launchFirst();
      // The system's own restoration handler: nothing on this platform restores state.
      delegate_->applicationContinueUserActivityRestorationHandler(
          application_, activity, [](const std::optional<uikit::RestorableObjects>&) {});
      return {};
    }
    case Step::trackingAnswer: {
      // No object is required here: the whole argument, such as "denied" or 3, is read as the
      // status.
      auto status = foundation::Bundle::trackingStatusFrom(argument);
      if (!status) {
        return lineError(
            "the answer must be \"authorized\", \"denied\", \"restricted\", \"notDetermined\" or a "
            "non-negative whole number");
      }
      launchFirst();
      tracking::TrackingService::shared().setAnswer(
          static_cast<tracking::ATTrackingManagerAuthorizationStatus>(*status));
      return {};
    }
    case Step::listen: {
      if (auto keys = allowOnly(argument, {"plugin", "event"}); !keys) return keys;
      auto plugin = requiredText(argument, "plugin");
      if (!plugin) return plugin.error();
      auto event = requiredText(argument, "event");
      if (!event) return event.error();
      launchFirst();
      // launchFirst comes before this call because the plugins are loaded only when the app
      // launches.
      if (!bridge_->addListener(**plugin, **event)) {
        return lineError("there is no plugin " + quotedInput(**plugin));
      }
      return {};
    }
    case Step::call: {
      if (auto keys = allowOnly(argument, {"plugin", "method", "options", "id"}); !keys) return keys;
      auto plugin = requiredText(argument, "plugin");
      if (!plugin) return plugin.error();
      auto method = requiredText(argument, "method");
      if (!method) return method.error();
      auto options = argument.find("options");
      if (options != argument.end() && !options->is_object()) {
        return lineError("must be an object", "options");
      }
      std::int64_t id = lineNumber;
      if (auto given = argument.find("id"); given != argument.end()) {
        auto whole = callId(*given);
        if (!whole) return lineError("must be a whole number in the 64-bit range", "id");
        id = *whole;
      }
      // Both completions hold the web log through a shared pointer, and the let-go one keeps a
      // copy of the name, for example "Plugin.method()", because the line's strings do not outlive
      // the step.
      launchFirst();
      // The line is done with once the call is made: its options move to the call.
      bridge_->call(
          **plugin, **method, options != argument.end() ? std::move(*options) : nlohmann::json::object(),
          [webLog = webLog_, id](const bridge::CallAnswer& answer) { webLog->receiveAnswer(id, answer); },
          [webLog = webLog_, id, call = **plugin + "." + **method + "()"] { webLog->callLetGo(id, call); });
      return {};
    }
    case Step::settle:
      if (auto keys = allowOnly(argument, {}); !keys) return keys;
      launchFirst();
      // Waits until nothing is queued or running, including work that the queued work handed over.
      foundation::WorkQueue::platform().waitUntilIdle();
      return {};
  }
  // Reached only by a value outside the enumeration.
  return {};
}

void Host::launch(const std::optional<uikit::LaunchOptions>& options) {
  // The delegate sees its options first, and the bridge loads its plugins only after
  // applicationDidFinishLaunchingWithOptions returns.
  launched_ = true;
  delegate_->applicationDidFinishLaunchingWithOptions(application_, options);
  bridge_->loadPlugins();
}

void Host::launchFirst() {
  // An implicit launch passes no options.
  if (!launched_) launch(std::nullopt);
}

void Host::terminate() {
  // A terminate step on an app that never launched launches it first; the queue is drained so that
  // pending completions run before applicationWillTerminate, and terminated_ is set afterwards,
  // which makes finish() do nothing.
  launchFirst();
  foundation::WorkQueue::platform().waitUntilIdle();
  delegate_->applicationWillTerminate(application_);
  terminated_ = true;
}

}  // namespace host
