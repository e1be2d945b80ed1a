// The bridge runtime's plugin side.
//
// Plugin is the base class of every plugin: it holds the web content's listeners and the
// events held for them, sends events, and serves "removeAllListeners" itself. The bridge owns
// each plugin it creates (shared_ptr); a plugin holds its bridge weakly.
//
// Threads: events may be sent, and listeners added or removed, from any thread. Deliveries to
// the web content happen in the order the events were sent (held events first, in the order
// they were held), each exactly once, and never while the plugin holds its lock. Every event
// goes through one queue: a thread that finds nobody delivering becomes the deliverer and
// hands the queue over, one event at a time, until it stays empty; a thread that finds another
// delivering leaves its events to that one. A delivery that throws ends its thread's turn;
// the events behind it stay queued, in order, for the next thread that sends or listens.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/bridge/PluginCall.h"
#include "platform/bridge/PluginMethod.h"

namespace bridge {

class Bridge;
class WebContent;

// What the bridge asks of a plugin: its identity and the methods the web content may call.
class BridgedPlugin {
 public:
  virtual ~BridgedPlugin() = default;
  virtual std::string identifier() const = 0;
  virtual std::string jsName() const = 0;
  virtual std::vector<PluginMethod> pluginMethods() const = 0;
};

class Plugin : public std::enable_shared_from_this<Plugin> {
 public:
  Plugin();
  Plugin(std::weak_ptr<Bridge> bridge, std::string pluginId, std::string pluginName);
  virtual ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Start-up, called by the bridge once after creating the plugin. The base does nothing.
  virtual void load();

  const std::string& pluginId() const { return pluginId_; }
  const std::string& pluginName() const { return pluginName_; }
  std::shared_ptr<Bridge> bridge() const { return bridge_.lock(); }

  // Sends an event to every listener of `eventName`. With nobody listening, a retained event
  // is held, in order, for the first listener of that event; any other is dropped. The plugin
  // keeps `data` until it is delivered; each listener past the first gets a copy.
  void notifyListeners(const std::string& eventName, nlohmann::json data, bool retainUntilConsumed);
  // The web content listens; events held for `eventName` are delivered to it at once.
  void addEventListener(const std::string& eventName);
  bool hasListeners(const std::string& eventName) const;
  // The base's web method: forgets every listener; held events stay held.
  void removeAllListeners(const std::shared_ptr<PluginCall>& call);

 private:
  struct Delivery {
    std::string eventName;
    nlohmann::json data;
  };
  // Hands the outbox over to the web content, unless another thread is doing so. REQUIRES:
  // `lock` holds mutex_; it holds it again when drain() returns or throws.
  void drain(std::unique_lock<std::mutex>& lock);

  // The bridge's web content, or null while the bridge is gone. Events reach the web content
  // only while its bridge lives, and the web content outlives the bridge and its plugins, so
  // a delivery needs no hold on the bridge.
  WebContent* liveWebContent() const;

  // Set at construction, then only read.
  std::weak_ptr<Bridge> bridge_;
  WebContent* webContent_ = nullptr;
  std::string pluginId_;
  std::string pluginName_;

  mutable std::mutex mutex_;
  std::map<std::string, std::size_t, std::less<>> listeners_;  // GUARDED_BY(mutex_): event name -> listeners
  // GUARDED_BY(mutex_): event name -> events held for its first listener, in order
  std::map<std::string, std::deque<nlohmann::json>, std::less<>> retained_;
  std::deque<Delivery> outbox_;  // GUARDED_BY(mutex_): sent to listeners, not yet handed over; in order
  bool delivering_ = false;      // GUARDED_BY(mutex_): a thread is handing the outbox over
};

// A web method of a plugin class, as the object runtime finds it by name.
using PluginSelector = std::function<void(Plugin&, const std::shared_ptr<PluginCall>&)>;

// Plugin classes by their plain class name, with their web methods. A class registers with
// PluginClass<T> in its own source file, during static initialisation; the bridge creates one
// plugin of each, in the order registered, at start-up. Used from any thread.
class PluginRegistry {
 public:
  // A new plugin, and its bridged side: the same object.
  struct Created {
    std::shared_ptr<Plugin> plugin;
    BridgedPlugin* bridged;
  };
  using Factory = std::function<Created(std::weak_ptr<Bridge>, std::string, std::string)>;
  struct Entry {
    std::string className;
    Factory factory;
    std::map<std::string, PluginSelector, std::less<>> methods;
  };

  static PluginRegistry& shared();
  // Throws std::logic_error for a class name registered before: a programming error.
  void add(Entry entry);
  std::vector<Entry> entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // GUARDED_BY(mutex_): in the order registered
};

// A plugin class's registration, and its one declaration of each web method: the name the web
// content calls, the member that serves it and how the web content learns the outcome. The
// class answers pluginMethods() with methods(), so the table the bridge reads and the members
// it calls come from the same lines. The base's web method ("removeAllListeners", answered to
// nobody) follows the class's own.
//
// A declaration that names a method twice, or names the base's method, is a programming error:
// the constructor throws std::logic_error and registers nothing, which at static
// initialisation stops the program before main() in every build.
template <class T>
class PluginClass {
  static_assert(std::is_base_of_v<Plugin, T> && std::is_base_of_v<BridgedPlugin, T>,
                "a plugin class registers with the bridge as both a Plugin and a BridgedPlugin");

 public:
  using Method = void (T::*)(const std::shared_ptr<PluginCall>&);
  struct Declaration {
    std::string_view name;
    Method member;
    PluginReturnType returnType;
  };

  PluginClass(std::string className, std::initializer_list<Declaration> methods) {
    PluginRegistry::Entry entry;
    entry.className = std::move(className);
    entry.factory = [](std::weak_ptr<Bridge> bridge, std::string id, std::string name) {
      auto plugin = std::make_shared<T>(std::move(bridge), std::move(id), std::move(name));
      BridgedPlugin* bridged = plugin.get();
      return PluginRegistry::Created{std::move(plugin), bridged};
    };
    for (const Declaration& method : methods) {
      std::string name(method.name);
      if (name == removeAllListenersName) refuse(entry.className, "names " + name + ", which the base serves");
      auto serve = [member = method.member](Plugin& plugin, const std::shared_ptr<PluginCall>& call) {
        (static_cast<T&>(plugin).*member)(call);
      };
      if (!entry.methods.try_emplace(name, std::move(serve)).second) {
        refuse(entry.className, "names " + name + " twice");
      }
      methods_.emplace_back(std::move(name), method.returnType);
    }
    entry.methods.try_emplace(
        std::string(removeAllListenersName),
        [](Plugin& plugin, const std::shared_ptr<PluginCall>& call) { plugin.removeAllListeners(call); });
    methods_.emplace_back(std::string(removeAllListenersName), PluginReturnType::none);
    PluginRegistry::shared().add(std::move(entry));
  }

  // The method table, in the order declared; a new list each time.
  std::vector<PluginMethod> methods() const { return methods_; }

 private:
  static constexpr std::string_view removeAllListenersName = "removeAllListeners";
  [[noreturn]] static void refuse(const std::string& className, const std::string& what) {
    throw std::logic_error("the method table of " + className + " " + what);
  }

  std::vector<PluginMethod> methods_;  // set at construction, then only read
};

}  // namespace bridge
