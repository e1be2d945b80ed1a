/*
 * Holds one web call's options and its way back. resolve() and reject() wrap their outcome as
 * CallAnswer index 0 or 1 and pass it to answer(), where an atomic flag lets only the first reach
 * the responder. The destructor runs the let-go handler only when that flag was never set.
 */
#include "platform/bridge/PluginCall.h"

#include <cassert>

#include "platform/foundation/Output.h"
#include "platform/foundation/VerboseLog.h"

namespace bridge {

PluginCall::PluginCall(std::string methodName, nlohmann::json options, Responder responder, LetGoHandler letGo)
    : methodName_(std::move(methodName)),
      options_(std::move(options)),
      responder_(std::move(responder)),
      letGo_(std::move(letGo)) {
  // Null, arrays or scalars become an empty object, so options() is always an object.
  if (!options_.is_object()) options_ = nlohmann::json::object();
}

PluginCall::~PluginCall() {
  if (isAnswered()) return;
  foundation::verbose([&] { return "bridge: call of " + methodName_ + "() went away unanswered"; });
  if (letGo_) letGo_();
}

const std::string* PluginCall::getString(std::string_view key) const {
  auto it = options_.find(key);
  return it == options_.end() ? nullptr : it->get_ptr<const std::string*>();
}

const nlohmann::json* PluginCall::getObject(std::string_view key) const {
  auto it = options_.find(key);
  return it == options_.end() || !it->is_object() ? nullptr : &*it;
}

void PluginCall::resolve(nlohmann::json data) { answer(CallAnswer(std::in_place_index<0>, std::move(data))); }

void PluginCall::reject(std::string message, std::optional<std::string> code, std::optional<foundation::Error> error,
                        nlohmann::json data) {
  answer(CallAnswer(std::in_place_index<1>,
                    CallRejection{std::move(message), std::move(code), std::move(error), std::move(data)}));
}

void PluginCall::answer(const CallAnswer& answer) {
  // exchange returns the earlier value: the first caller sees false and goes on, and every later
  // one sees true.
  if (answered_.exchange(true, std::memory_order_acq_rel)) {
    foundation::printDiagnostic("bridge: " + methodName_ + "() was answered twice; the second answer is dropped");
    assert(false && "a plugin call is answered exactly once");
    return;
  }
  if (responder_) responder_(answer);
}

}  // namespace bridge
