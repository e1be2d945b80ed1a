// Web call options, as JSON, for the plugin's two link methods. Whatever the options hold,
// each call is answered exactly once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/bridge/PluginCall.h"
#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WorkQueue.h"
#include "plugins/dynamic-links/DynamicLinksPlugin.h"

namespace {

// Answer counts for one call, atomic because the platform's worker may run the completion; the
// shared_ptr's use count also tells whether anything still holds that completion.
struct Answers {
  std::atomic<int> resolved{0};
  std::atomic<int> rejected{0};
};

// One-line JSON with invalid UTF-8 replaced instead of throwing, so a finding's message can always
// be built from any options.
std::string shown(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A resolution must be an object whose "value" is text that parses as a URL; a rejection must have
// a message, and an INVALID_OPTION rejection must name "option" and "reason" in object data. Any
// breach aborts through broken().
void checkAnswer(const std::string& method, const bridge::CallAnswer& answer) {
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) {
    auto value = data->find("value");
    if (!data->is_object() || value == data->end() || !value->is_string()) {
      fuzzing::broken(method + "() resolved without a text value: " + shown(*data));
    }
    if (!foundation::URL::fromString(value->get_ref<const std::string&>())) {
      fuzzing::broken(method + "() resolved with a value that is no URL: " + shown(*data));
    }
    return;
  }
  const auto& rejection = std::get<bridge::CallRejection>(answer);
  if (rejection.message.empty()) fuzzing::broken(method + "() rejected without a message");
  if (rejection.code && *rejection.code == "INVALID_OPTION") {
    if (!rejection.data.is_object() || !rejection.data.contains("option") || !rejection.data.contains("reason")) {
      fuzzing::broken(method + "() rejected an option without naming it: " + shown(rejection.data));
    }
  }
}

// One plugin for the whole run, made once and never destroyed, so every input calls the same
// instance.
std::shared_ptr<KorvaneDynamicLinks::DynamicLinksPlugin>& plugin() {
  static auto* instance = new std::shared_ptr<KorvaneDynamicLinks::DynamicLinksPlugin>(
      std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>());
  return *instance;
}

}  // namespace

// Quiet output and the plugin are set up before any input or worker thread runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::quietProcess();
  plugin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Invalid JSON yields a discarded value rather than an exception; it, like any array, number or
  // text, is not an object and the input is skipped.
  nlohmann::json options = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (!options.is_object()) return 0;

  // A fresh service per input: the short links one input makes never reach the next.
  dynamiclinks::EmbeddedDynamicLinks links;
  dynamiclinks::DynamicLinks::Override linksOverride(links);
  // The twice-answered flag is cleared so a finding from an earlier input is not blamed on this
  // one.
  fuzzing::quietProcess().err.reset();

  using Method = void (KorvaneDynamicLinks::DynamicLinksPlugin::*)(const std::shared_ptr<bridge::PluginCall>&);
  const std::pair<const char*, Method> methods[] = {
      {"createDynamicLink", &KorvaneDynamicLinks::DynamicLinksPlugin::createDynamicLink},
      {"createDynamicShortLink", &KorvaneDynamicLinks::DynamicLinksPlugin::createDynamicShortLink},
  };
  for (const auto& [name, method] : methods) {
    auto answers = std::make_shared<Answers>();
    std::string methodName = name;
    {
      // The inner block drops this frame's `call`, so afterwards only the plugin or the worker can
      // keep the completion, and with it a copy of `answers`.
      auto call = std::make_shared<bridge::PluginCall>(methodName, options,
                                                       [answers, methodName](const bridge::CallAnswer& answer) {
                                                         checkAnswer(methodName, answer);
                                                         // Index 0 is counted as a resolution, any other
                                                         // alternative as a rejection.
                                                         if (answer.index() == 0) {
                                                           ++answers->resolved;
                                                         } else {
                                                           ++answers->rejected;
                                                         }
                                                       });
      ((*plugin()).*method)(call);
    }
    // Answers given on the worker arrive only after it is idle, so counting before this would miss
    // them.
    foundation::WorkQueue::platform().waitUntilIdle();
    int total = answers->resolved + answers->rejected;
    // The counters see only delivered answers; a second answer the bridge dropped shows up only
    // through the watched standard error.
    if (total != 1 || fuzzing::quietProcess().err.answeredTwice()) {
      fuzzing::broken(methodName + "() was answered " + std::to_string(total) + " times (resolved " +
                      std::to_string(answers->resolved.load()) + ", rejected " +
                      std::to_string(answers->rejected.load()) + ") for " + shown(options));
    }
    // Once answered and settled, nothing holds the call any more.
    if (answers.use_count() != 1) fuzzing::broken(methodName + "() is still held after its answer");
  }
  return 0;
}
