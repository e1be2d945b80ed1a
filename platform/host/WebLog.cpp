#include "host/WebLog.h"

namespace host {

namespace {

// Text that is not valid UTF-8 is written with replacement characters, never dropped.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The lines are put together by hand so that their keys keep the documented order.
void WebLog::receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) {
  write("{\"event\":{\"plugin\":" + dump(pluginName) + ",\"event\":" + dump(eventName) + ",\"data\":" + dump(data) +
        "}}");
}

void WebLog::receiveAnswer(std::int64_t callId, const bridge::CallAnswer& answer) {
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) {
    write("{\"resolve\":{\"id\":" + std::to_string(callId) + ",\"data\":" + dump(*data) + "}}");
    return;
  }
  const auto& rejection = std::get<bridge::CallRejection>(answer);
  std::string line = "{\"reject\":{\"id\":" + std::to_string(callId) + ",\"message\":" + dump(rejection.message);
  if (rejection.code) line += ",\"code\":" + dump(*rejection.code);
  if (!rejection.data.is_null()) line += ",\"data\":" + dump(rejection.data);
  write(line + "}}");
}

void WebLog::write(std::string text) {
  text.push_back('\n');
  std::lock_guard lock(mutex_);
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

}  // namespace host
