#include "platform/host/WebLog.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <system_error>

namespace host {

namespace {

// Text that is not valid UTF-8 is written with replacement characters, never dropped.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The bytes that the library writes as they stand inside a string: printable ASCII but the
// quote and the backslash.
constexpr std::array<bool, 256> standsAsItIs = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0x20; byte < 0x7F; ++byte) table[byte] = byte != '"' && byte != '\\';
  return table;
}();

bool needsNoEscaping(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return standsAsItIs[static_cast<unsigned char>(c)]; });
}

void appendJSONText(std::string& out, std::string_view text) {
  if (!needsNoEscaping(text)) {
    out += dump(nlohmann::json(text));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// Appends `value` as dump() writes it. Why: setting up the library's writer costs about 1,900
// instructions a call, a fifth of an opened link's road, while events and answers are small
// objects of plain text; anything else goes to the library.
void appendJSONValue(std::string& out, const nlohmann::json& value) {
  if (value.is_string()) {
    appendJSONText(out, value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    out += '{';
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ',';
      appendJSONText(out, it.key());
      out += ':';
      appendJSONValue(out, it.value());
    }
    out += '}';
  } else {
    out += dump(value);
  }
}

void appendJSON(std::string& out, const nlohmann::json& value) {
  [[maybe_unused]] const std::size_t start = out.size();
  appendJSONValue(out, value);
  assert(std::string_view(out).substr(start) == dump(value) && "the web log writes values as the library does");
}

}  // namespace

WebLog::WebLog(foundation::Stream stream, std::string name) : stream_(stream), name_(std::move(name)) {}

WebLog::WebLog(int fd, std::string name) : name_(std::move(name)) { file_.emplace(fd); }

// The lines are put together by hand so that their keys keep the documented order.
void WebLog::receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) {
  std::string line;
  // Room for the framing and the newline, and for data of a URL or two.
  line.reserve(pluginName.size() + eventName.size() + 160);
  line += R"({"event":{"plugin":)";
  appendJSONText(line, pluginName);
  line += R"(,"event":)";
  appendJSONText(line, eventName);
  line += R"(,"data":)";
  appendJSON(line, data);
  line += "}}";
  write(std::move(line));
}

void WebLog::receiveAnswer(std::int64_t callId, const bridge::CallAnswer& answer) {
  std::string line;
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) {
    line = R"({"resolve":{"id":)" + std::to_string(callId) + R"(,"data":)";
    appendJSON(line, *data);
  } else {
    const auto& rejection = std::get<bridge::CallRejection>(answer);
    line = R"({"reject":{"id":)" + std::to_string(callId) + R"(,"message":)";
    appendJSONText(line, rejection.message);
    if (rejection.code) {
      line += R"(,"code":)";
      appendJSONText(line, *rejection.code);
    }
    if (!rejection.data.is_null()) {
      line += R"(,"data":)";
      appendJSON(line, rejection.data);
    }
  }
  line += "}}";
  write(std::move(line));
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
