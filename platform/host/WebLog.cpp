#include "host/WebLog.h"

#include <cerrno>
#include <system_error>

namespace host {

namespace {

// Text that is not valid UTF-8 is written with replacement characters, never dropped.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Appends `text` as a JSON string. Names and messages are mostly plain ASCII, which needs no
// escaping; anything else goes through the JSON library.
bool isPlain(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

void appendText(std::string& out, std::string_view text) {
  if (isPlain(text)) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
  } else {
    out.append(dump(nlohmann::json(text)));
  }
}

// Appends `value` as dump() writes it. Events and answers are small objects of text, for which
// setting up the library's serializer costs more than the writing; other kinds go through it.
void appendJSON(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      const char* separator = "";
      for (auto it = value.begin(); it != value.end(); ++it) {
        out.append(separator);
        appendText(out, it.key());
        out.push_back(':');
        appendJSON(out, it.value());
        separator = ",";
      }
      out.push_back('}');
      break;
    }
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      const char* separator = "";
      for (const auto& element : value) {
        out.append(separator);
        appendJSON(out, element);
        separator = ",";
      }
      out.push_back(']');
      break;
    }
    case nlohmann::json::value_t::string:
      appendText(out, value.get_ref<const std::string&>());
      break;
    default:
      out.append(dump(value));
  }
}

}  // namespace

WebLog::WebLog(foundation::Stream stream, std::string name) : stream_(stream), name_(std::move(name)) {}

WebLog::WebLog(int fd, std::string name) : name_(std::move(name)) { file_.emplace(fd); }

// The lines are put together by hand so that their keys keep the documented order.
void WebLog::receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) {
  std::string line;
  line.reserve(48 + pluginName.size() + eventName.size() + 64);
  line.append(R"({"event":{"plugin":)");
  appendText(line, pluginName);
  line.append(R"(,"event":)");
  appendText(line, eventName);
  line.append(R"(,"data":)");
  appendJSON(line, data);
  line.append("}}");
  write(line);
}

void WebLog::receiveAnswer(std::int64_t callId, const bridge::CallAnswer& answer) {
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) {
    std::string line = R"({"resolve":{"id":)" + std::to_string(callId) + R"(,"data":)";
    appendJSON(line, *data);
    line.append("}}");
    write(line);
    return;
  }
  const auto& rejection = std::get<bridge::CallRejection>(answer);
  std::string line = R"({"reject":{"id":)" + std::to_string(callId) + R"(,"message":)";
  appendText(line, rejection.message);
  if (rejection.code) {
    line.append(R"(,"code":)");
    appendText(line, *rejection.code);
  }
  if (!rejection.data.is_null()) {
    line.append(R"(,"data":)");
    appendJSON(line, rejection.data);
  }
  line.append("}}");
  write(line);
}

void WebLog::write(std::string& line) {
  line.push_back('\n');
  int error = file_ ? file_->write(line) : foundation::writeLine(stream_, line);
  if (error == 0 || (error == EPIPE && !file_ && stream_ == foundation::Stream::standardOutput)) return;
  if (!failed_.exchange(true, std::memory_order_acq_rel)) {
    foundation::printDiagnostic("web log: " + name_ + ": " + std::generic_category().message(error));
  }
}

}  // namespace host
