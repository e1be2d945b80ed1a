#include "tests/support/RecordingWebContent.h"

namespace support {

RecordingWebContent::RecordingWebContent(Trace* trace) : trace_(trace) {}

void RecordingWebContent::receiveEvent(const std::string& pluginName, const std::string& eventName,
                                       const nlohmann::json& data) {
  Event event{pluginName, eventName, data};
  {
    // The trace is added to under the same hold, so that its order is the order of events().
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    if (trace_ != nullptr) trace_->add("event " + pluginName + "." + eventName + " " + data.dump());
  }
  if (duringDelivery) duringDelivery(event);
}

std::vector<RecordingWebContent::Event> RecordingWebContent::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace support
