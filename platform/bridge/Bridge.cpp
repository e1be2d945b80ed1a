/*
 * Keeps a table of plugins keyed by JS name and routes web calls and listener requests through it.
 * Both loadPlugins() and call() touch the table only under the lock, and run plugin code (load()
 * and selectors) after releasing it.
 */
#include "platform/bridge/Bridge.h"

#include <algorithm>

#include "platform/foundation/JSONDepth.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/VerboseLog.h"

namespace bridge {

void Bridge::loadPlugins() {
  for (const PluginRegistry::Entry& entry : PluginRegistry::shared().entries()) {
    // weak_from_this() is empty when the bridge is not owned by a shared_ptr; the plugin then
    // keeps no web content and its events reach nobody.
    PluginRegistry::Created created = entry.factory(weak_from_this(), entry.className, entry.className);
    const std::shared_ptr<Plugin>& plugin = created.plugin;
    BridgedPlugin* bridged = created.bridged;
    Loaded loaded{plugin, bridged->pluginMethods(), entry.methods};
    std::string jsName = bridged->jsName();
    foundation::verbose([&] { return "bridge: load plugin " + bridged->identifier() + " as " + jsName; });
    {
      std::lock_guard lock(mutex_);
      // A plugin whose jsName repeats an earlier one replaces it in the table; load() still runs
      // on both.
      plugins_.insert_or_assign(jsName, std::move(loaded));
    }
    plugin->load();
  }
}

void Bridge::call(const std::string& pluginName, const std::string& methodName, nlohmann::json options,
                  PluginCall::Responder responder, PluginCall::LetGoHandler letGo) {
  std::shared_ptr<Plugin> plugin;
  PluginSelector selector;
  bool answersWeb = true;
  {
    std::lock_guard lock(mutex_);
    if (auto found = plugins_.find(pluginName); found != plugins_.end()) {
      const Loaded& loaded = found->second;
      auto method = std::find_if(loaded.methods.begin(), loaded.methods.end(),
                                 [&](const PluginMethod& m) { return m.name() == methodName; });
      auto target = loaded.selectors.find(methodName);
      // Only a name found in both the method list and the selector map counts; otherwise plugin
      // stays null and answersWeb stays true, so the rejection reaches the web content.
      if (method != loaded.methods.end() && target != loaded.selectors.end()) {
        plugin = loaded.plugin;
        selector = target->second;
        answersWeb = method->returnType() == PluginReturnType::promise;
      }
    }
  }
  // For a none method the responder and let-go handler are dropped, so neither an answer nor an
  // unanswered teardown reaches the web content.
  if (!answersWeb) {
    responder = nullptr;
    letGo = nullptr;
  }
  // Measured before a plugin, or anything else, can copy or write out the options: both
  // recurse once per level.
  bool tooDeep = foundation::nestedDeeperThan(options);
  auto call = std::make_shared<PluginCall>(methodName, std::move(options), std::move(responder), std::move(letGo));
  if (tooDeep) {
    call->reject(foundation::cutForEcho(pluginName) + "." + foundation::cutForEcho(methodName) +
                 "(): the options are nested deeper than " + std::to_string(foundation::maximumJSONDepth));
    return;
  }
  if (!plugin) {
    // The names are the web content's: each is cut as echoed input is.
    call->reject(foundation::cutForEcho(pluginName) + "." + foundation::cutForEcho(methodName) +
                 "() is not implemented");
    return;
  }
  foundation::verbose([&] { return "bridge: call " + pluginName + "." + methodName + "()"; });
  // plugin is a local shared_ptr copy, so the plugin lives through the call even if the table
  // changes meanwhile.
  selector(*plugin, call);
}

bool Bridge::addListener(const std::string& pluginName, const std::string& eventName) {
  auto target = plugin(pluginName);
  if (!target) return false;
  target->addEventListener(eventName);
  return true;
}

std::shared_ptr<Plugin> Bridge::plugin(const std::string& jsName) const {
  std::lock_guard lock(mutex_);
  auto it = plugins_.find(jsName);
  return it == plugins_.end() ? nullptr : it->second.plugin;
}

}  // namespace bridge
