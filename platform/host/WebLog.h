// The web content's side of a scenario: every answer and event that the web content
// receives, one JSON object a line, in the order received. Each line is one write, made at
// once, so that a reader can follow a scenario played step by step.
//
// The log goes to a standard stream (standard error when the command line names no file, or
// the stream whose file it names), through foundation's output so that a redirection for a
// test takes it too, and a failure there is the stream's own (foundation::outputFailed()); or
// to a file of its own, whose first line that cannot be written is reported on standard error
// as "web log: NAME: REASON", after which the log is given up and failed() answers true.
//
// A call that its plugin lets go without an answer is reported on standard error, as
// "korvane-app: PLUGIN.METHOD() (id N) was let go without an answer": the web content would wait
// for it forever.
//
// Threads: any; lines never interleave.
#pragma once

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/Bridge.h"
#include "platform/bridge/PluginCall.h"
#include "platform/foundation/Output.h"

namespace host {

class WebLog final : public bridge::WebContent {
 public:
  // `name` stands for the log in the report of a failed write.
  WebLog(foundation::Stream stream, std::string name);
  // REQUIRES: `fd` stays open, and the caller's, while the log lives.
  WebLog(int fd, std::string name);
  WebLog(const WebLog&) = delete;
  WebLog& operator=(const WebLog&) = delete;

  void receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) override;
  void receiveAnswer(std::int64_t callId, const bridge::CallAnswer& answer);
  // `call` names the call as "PLUGIN.METHOD()".
  void callLetGo(std::int64_t callId, std::string_view call);

  // True once a line could not be written to the log's own file.
  bool failed() const { return failed_.load(); }
  // True once a call was let go without an answer.
  bool anyCallLetGo() const { return anyCallLetGo_.load(); }

 private:
  // Adds the newline to `line` and writes it.
  void write(std::string line);

  foundation::Stream stream_ = foundation::Stream::standardError;
  std::optional<foundation::OutputFile> file_;  // none: the log goes to stream_
  std::string name_;
  std::atomic<bool> failed_{false};
  std::atomic<bool> anyCallLetGo_{false};
};

}  // namespace host
