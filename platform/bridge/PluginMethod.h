// The bridge's record of one method that the web content may call: its name and how the web
// content learns the outcome.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

enum class PluginReturnType {
  promise,  // answered through the call, resolved or rejected
  none,     // the web content receives no outcome
};

class PluginMethod {
 public:
  PluginMethod(std::string name, PluginReturnType returnType) : name_(std::move(name)), returnType_(returnType) {}
  const std::string& name() const { return name_; }
  PluginReturnType returnType() const { return returnType_; }
  // "promise" or "none".
  std::string_view returnTypeName() const { return returnType_ == PluginReturnType::promise ? "promise" : "none"; }

  friend bool operator==(const PluginMethod&, const PluginMethod&) = default;

 private:
  std::string name_;
  PluginReturnType returnType_;
};

}  // namespace bridge
