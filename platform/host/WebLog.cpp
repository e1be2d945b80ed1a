#include "platform/host/WebLog.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace host {

namespace {

// Text that is not valid UTF-8 is written with replacement characters, never dropped.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whether `text` goes into JSON as it stands: printable ASCII without quotes or backslashes.
// Every event carries a URL, so the text is tested eight bytes at a time: a word has a byte that
// needs escaping when it has one below 0x20, one above 0x7e, or one equal to '"' or '\\'.
bool isPlain(std::string_view text) {
  constexpr std::uint64_t ones = 0x0101010101010101U;
  auto plainWord = [](std::uint64_t w) {
    auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v; };
    std::uint64_t below = (w - ones * 0x20U) & ~w;
    std::uint64_t above = (w + ones) | w;
    return ((below | above | hasZeroByte(w ^ (ones * '"')) | hasZeroByte(w ^ (ones * '\\'))) & (ones * 0x80U)) == 0;
  };
  auto word = [](const char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  const char* p = text.data();
  const std::size_t size = text.size();
  if (size < 8) {
    // Byte by byte: a word put together from fewer bytes would wait on their stores.
    for (char c : text) {
      auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
  }
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    if (!plainWord(word(p + at))) return false;
  }
  // A last word that overlaps the one before it covers what the words left.
  return size % 8 == 0 || plainWord(word(p + size - 8));
}

// Appends `text` as a JSON string. Names and messages are mostly plain ASCII, which needs no
// escaping; anything else goes through the JSON library.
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
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out.push_back(',');
        appendText(out, it.key());
        out.push_back(':');
        appendJSON(out, it.value());
      }
      out.push_back('}');
      break;
    }
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out.push_back(',');
        appendJSON(out, *it);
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
  // Each thread reuses its own line, so that an event costs no allocation once it has grown.
  // Events come in runs from one plugin and of one name: the line keeps the start it had for
  // the last event the thread wrote, and makes it again only for another plugin or name.
  struct Line {
    std::string text;
    std::string pluginName;
    std::string eventName;
    std::size_t dataStart = 0;  // 0: no start made yet
  };
  thread_local Line line;
  if (line.dataStart == 0 || pluginName != line.pluginName || eventName != line.eventName) {
    line.text.assign(R"({"event":{"plugin":)");
    appendText(line.text, pluginName);
    line.text.append(R"(,"event":)");
    appendText(line.text, eventName);
    line.text.append(R"(,"data":)");
    line.pluginName = pluginName;
    line.eventName = eventName;
    line.dataStart = line.text.size();
  } else {
    line.text.resize(line.dataStart);
  }
  appendJSON(line.text, data);
  line.text.append("}}");
  write(line.text);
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
