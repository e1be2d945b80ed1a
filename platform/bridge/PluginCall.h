// One call from the web content to a plugin method: its options, and the way back.
//
// A call is answered exactly once, by resolve() or reject(), from any thread. A second
// answer is a programming error: a debug build stops on it; a release build reports it on
// standard error and drops it. Whoever will answer holds the call (shared_ptr). A call let go
// without an answer tells whoever made it, through its let-go handler, on the thread that let
// it go: the web side would otherwise wait forever.
#pragma once

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Error.h"

namespace bridge {

struct CallRejection {
  std::string message;
  std::optional<std::string> code;
  std::optional<foundation::Error> error;
  nlohmann::json data;  // null when none
};

// A resolution's data, or a rejection.
using CallAnswer = std::variant<nlohmann::json, CallRejection>;

class PluginCall {
 public:
  using Responder = std::function<void(const CallAnswer&)>;
  using LetGoHandler = std::function<void()>;

  // `letGo` runs once when the call is destroyed unanswered; none: nobody waits for the answer.
  PluginCall(std::string methodName, nlohmann::json options, Responder responder, LetGoHandler letGo = nullptr);
  PluginCall(const PluginCall&) = delete;
  PluginCall& operator=(const PluginCall&) = delete;
  ~PluginCall();

  const std::string& methodName() const { return methodName_; }
  const nlohmann::json& options() const { return options_; }

  // The option under `key` when it is of the kind asked for; null when it is absent or of
  // another kind. Valid while the call lives.
  const std::string* getString(std::string_view key) const;
  const nlohmann::json* getObject(std::string_view key) const;

  void resolve(nlohmann::json data = nlohmann::json::object());
  void reject(std::string message, std::optional<std::string> code = std::nullopt,
              std::optional<foundation::Error> error = std::nullopt, nlohmann::json data = nullptr);

  bool isAnswered() const { return answered_.load(std::memory_order_acquire); }

 private:
  void answer(const CallAnswer& answer);

  // No lock: every field but answered_ is set at construction and only read after; answered_
  // is atomic, and the first answer is the one that sets it.
  std::string methodName_;
  nlohmann::json options_;
  Responder responder_;
  LetGoHandler letGo_;
  std::atomic<bool> answered_{false};
};

}  // namespace bridge
