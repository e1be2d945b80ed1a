#include "platform/host/WebLog.h"

#include <cstdint>
#include <system_error>

namespace host {

namespace {

// Text that is not valid UTF-8 is written with replacement characters, never dropped.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

WebLog::WebLog(foundation::Stream stream, std::string name) : stream_(stream), name_(std::move(name)) {}

WebLog::WebLog(int fd, std::string name) : name_(std::move(name)) { file_.emplace(fd); }

// The lines are put together by hand so that their keys keep the documented order.
void WebLog::receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) {
  write(R"({"event":{"plugin":)" + dump(pluginName) + R"(,"event":)" + dump(eventName) + R"(,"data":)" + dump(data) +
        "}}");
}

void WebLog::receiveAnswer(std::int64_t callId, const bridge::CallAnswer& answer) {
  const std::string id = std::to_string(callId);
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) {
    write(R"({"resolve":{"id":)" + id + R"(,"data":)" + dump(*data) + "}}");
    return;
  }
  const auto& rejection = std::get<bridge::CallRejection>(answer);
  std::string line = R"({"reject":{"id":)" + id + R"(,"message":)" + dump(rejection.message);
  if (rejection.code) line += R"(,"code":)" + dump(*rejection.code);
  if (!rejection.data.is_null()) line += R"(,"data":)" + dump(rejection.data);
  write(line + "}}");
}

void WebLog::callLetGo(std::int64_t callId, std::string_view call) {
  anyCallLetGo_.store(true);
  foundation::printDiagnostic("korvane-app: " + std::string(call) + " (id " + std::to_string(callId) +
                              ") was let go without an answer");
}

void WebLog::write(std::string line) {
  line.push_back('\n');
  if (!file_) {
    foundation::writeLine(stream_, line);
    return;
  }
  int error = file_->write(line);
  if (error != 0 && !failed_.exchange(true)) {
    foundation::printDiagnostic("web log: " + name_ + ": " + std::generic_category().message(error));
  }
}

}  // namespace host
