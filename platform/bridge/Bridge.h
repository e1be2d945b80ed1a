// The bridge runtime: it creates the registered plugins once the app has launched, and
// serves the web content's calls and listeners by plugin and method name.
//
// The bridge owns its plugins for its own lifetime. Calls and listeners come from the main
// thread; plugins may send events from any thread, which reach the WebContent. The bridge's
// lock guards only its table of plugins: a plugin's method, and its load(), run without it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/bridge/Plugin.h"
#include "platform/bridge/PluginCall.h"

namespace bridge {

// The web content's side: what it receives from the plugins. Called from any thread.
class WebContent {
 public:
  virtual ~WebContent() = default;
  virtual void receiveEvent(const std::string& pluginName, const std::string& eventName,
                            const nlohmann::json& data) = 0;
};

class Bridge : public std::enable_shared_from_this<Bridge> {
 public:
  // REQUIRES: `webContent` outlives the bridge and its plugins.
  explicit Bridge(WebContent& webContent) : webContent_(webContent) {}

  // Creates one plugin of every registered class, reads its identity and method table, and
  // calls its load(). REQUIRES: the bridge is owned by a shared_ptr.
  void loadPlugins();

  // Serves a web call. A plugin that does not exist, or a method that its table lacks,
  // rejects the call with "<Plugin>.<method>() is not implemented". The outcome of a method
  // whose return kind is "none" does not reach the web content. Options that nest deeper than
  // foundation::maximumJSONDepth never reach a plugin: the call is rejected. `letGo` runs should
  // the plugin let the call go without an answer that the web content waits for.
  void call(const std::string& pluginName, const std::string& methodName, nlohmann::json options,
            PluginCall::Responder responder, PluginCall::LetGoHandler letGo = nullptr);

  // The web content listens for an event of a plugin. False when the plugin does not exist.
  bool addListener(const std::string& pluginName, const std::string& eventName);

  std::shared_ptr<Plugin> plugin(const std::string& jsName) const;
  WebContent& webContent() const { return webContent_; }

 private:
  struct Loaded {
    std::shared_ptr<Plugin> plugin;
    std::vector<PluginMethod> methods;
    std::map<std::string, PluginSelector, std::less<>> selectors;
  };

  WebContent& webContent_;  // set at construction
  mutable std::mutex mutex_;
  std::map<std::string, Loaded, std::less<>> plugins_;  // GUARDED_BY(mutex_): by jsName
};

}  // namespace bridge
