/*
 * Formats each call answer as one trace line, and wraps that formatting in responders that record
 * it.
 */
#include "tests/support/RecordingResponder.h"

#include <utility>
#include <variant>

namespace support {

std::string describeAnswer(const bridge::CallAnswer& answer) {
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) return "resolve " + data->dump();
  const auto& rejection = std::get<bridge::CallRejection>(answer);
  return "reject " + rejection.message + " code=" + rejection.code.value_or("none") + " data=" + rejection.data.dump() +
         " error=" + (rejection.error ? rejection.error->localizedDescription() : std::string("none"));
}

bridge::PluginCall::Responder recordingResponder(Trace& trace, std::string label) {
  // The prefix is built once, when the responder is made, so an empty label adds no stray space;
  // the trace is held only by reference.
  return [&trace, prefix = label.empty() ? std::string() : std::move(label) + " "](const bridge::CallAnswer& answer) {
    trace.add(prefix + describeAnswer(answer));
  };
}

}  // namespace support
