// The web content's side of a scenario: every answer and event that the web content
// receives, one JSON object a line, in the order received. Flushed line by line so that a
// reader can follow a scenario played step by step.
//
// Threads: any; lines never interleave.
#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "bridge/Bridge.h"
#include "bridge/PluginCall.h"

namespace host {

class WebLog final : public bridge::WebContent {
 public:
  // REQUIRES: `out` outlives the log.
  explicit WebLog(std::ostream& out) : out_(out) {}

  void receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) override;
  void receiveAnswer(std::int64_t callId, const bridge::CallAnswer& answer);

 private:
  void write(std::string_view line);

  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace host
