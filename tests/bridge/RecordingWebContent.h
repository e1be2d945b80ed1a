// The web content's side for bridge tests: every event it receives becomes one trace entry,
// "event PLUGIN.EVENT DATA". A hook may run inside a delivery, to act as a page would.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "Trace.h"
#include "bridge/Bridge.h"

namespace bridgetest {

class RecordingWebContent final : public bridge::WebContent {
 public:
  explicit RecordingWebContent(support::Trace& trace) : trace_(trace) {}

  void receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) override {
    trace_.add("event " + pluginName + "." + eventName + " " + data.dump());
    if (duringDelivery) duringDelivery(eventName, data);
  }

  // Set before any event is sent; not changed while deliveries may run.
  std::function<void(const std::string& eventName, const nlohmann::json& data)> duringDelivery;

 private:
  support::Trace& trace_;
};

// A responder that records the answer it receives as "resolve DATA" or "reject MESSAGE ...".
inline bridge::PluginCall::Responder recordingResponder(support::Trace& trace, std::string tag = "") {
  return [&trace, tag = std::move(tag)](const bridge::CallAnswer& answer) {
    std::string prefix = tag.empty() ? "" : tag + " ";
    if (const auto* data = std::get_if<nlohmann::json>(&answer)) {
      trace.add(prefix + "resolve " + data->dump());
    } else {
      const auto& rejection = std::get<bridge::CallRejection>(answer);
      trace.add(prefix + "reject " + rejection.message + (rejection.code ? " code=" + *rejection.code : "") +
                (rejection.data.is_null() ? "" : " data=" + rejection.data.dump()) +
                (rejection.error ? " error=" + rejection.error->localizedDescription() : ""));
    }
  };
}

}  // namespace bridgetest
