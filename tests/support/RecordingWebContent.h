// The web content's side of a bridge, for tests: keeps every event it receives, in the order it
// received them, and adds each to the trace, when one is given, as "event PLUGIN.EVENT DATA".
// A hook may run inside a delivery, to act as a page would.
//
// Events may arrive from any thread at once. The hook runs on the delivering thread with no
// lock held, so that it may add listeners and send events in turn.
// REQUIRES: the trace outlives the web content.
#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/bridge/Bridge.h"
#include "tests/support/Trace.h"

namespace support {

class RecordingWebContent final : public bridge::WebContent {
 public:
  struct Event {
    std::string pluginName;
    std::string eventName;
    nlohmann::json data;
  };

  explicit RecordingWebContent(Trace* trace = nullptr);

  void receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) override;

  // Every event received so far. The trace's entries, when there is a trace, come in the same
  // order.
  std::vector<Event> events() const;

  // Set before any event is sent; not changed while deliveries may run.
  std::function<void(const Event& event)> duringDelivery;

 private:
  Trace* trace_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace support
