#include "bridge/Plugin.h"

#include "bridge/Bridge.h"
#include "foundation/VerboseLog.h"

namespace bridge {

Plugin::Plugin() = default;

Plugin::Plugin(std::weak_ptr<Bridge> bridge, std::string pluginId, std::string pluginName)
    : bridge_(std::move(bridge)), pluginId_(std::move(pluginId)), pluginName_(std::move(pluginName)) {
  if (auto owner = bridge_.lock()) webContent_ = &owner->webContent();
}

WebContent* Plugin::liveWebContent() const { return bridge_.expired() ? nullptr : webContent_; }

Plugin::~Plugin() = default;

void Plugin::load() {}

void Plugin::notifyListeners(const std::string& eventName, const nlohmann::json& data, bool retainUntilConsumed) {
  std::unique_lock lock(mutex_);
  auto it = listeners_.find(eventName);
  if (it == listeners_.end() || it->second == 0) {
    if (retainUntilConsumed) retained_[eventName].push_back(data);
    lock.unlock();
    foundation::verbose([&] {
      return "bridge: " + pluginName_ + " event " + eventName +
             (retainUntilConsumed ? " held until a listener comes" : " dropped: nobody listens");
    });
    return;
  }
  const std::size_t listeners = it->second;
  if (draining_) {
    // The delivering thread takes these after what it already has, in the order queued.
    for (std::size_t i = 0; i < listeners; ++i) outbox_.push_back(Delivery{eventName, data});
    return;
  }
  // Nobody delivers, so nothing is queued: this thread hands the event over itself, straight
  // from its arguments, and then whatever other threads queued meanwhile.
  draining_ = true;
  lock.unlock();
  if (WebContent* web = liveWebContent()) {
    for (std::size_t i = 0; i < listeners; ++i) web->receiveEvent(pluginName_, eventName, data);
  }
  lock.lock();
  deliverQueued(lock);
}

void Plugin::addEventListener(const std::string& eventName) {
  std::unique_lock lock(mutex_);
  ++listeners_[eventName];
  if (auto held = retained_.find(eventName); held != retained_.end()) {
    for (auto& data : held->second) outbox_.push_back(Delivery{eventName, std::move(data)});
    retained_.erase(held);
  }
  drain(lock);
}

bool Plugin::hasListeners(const std::string& eventName) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(eventName);
  return it != listeners_.end() && it->second != 0;
}

void Plugin::removeAllListeners(const std::shared_ptr<PluginCall>& call) {
  {
    std::lock_guard lock(mutex_);
    listeners_.clear();
  }
  call->resolve();
}

void Plugin::drain(std::unique_lock<std::mutex>& lock) {
  if (draining_) return;  // the delivering thread takes what was just queued
  draining_ = true;
  deliverQueued(lock);
}

void Plugin::deliverQueued(std::unique_lock<std::mutex>& lock) {
  if (!outbox_.empty()) {
    while (!outbox_.empty()) {
      delivering_.swap(outbox_);
      lock.unlock();
      if (WebContent* web = liveWebContent()) {
        for (const Delivery& delivery : delivering_) web->receiveEvent(pluginName_, delivery.eventName, delivery.data);
      }
      delivering_.clear();
      lock.lock();
    }
  }
  draining_ = false;
}

PluginRegistry& PluginRegistry::shared() {
  static PluginRegistry registry;
  return registry;
}

void PluginRegistry::add(Entry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

std::vector<PluginRegistry::Entry> PluginRegistry::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace bridge
