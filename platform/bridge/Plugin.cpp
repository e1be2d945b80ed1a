#include "platform/bridge/Plugin.h"

#include <cstddef>
#include <iterator>

#include "platform/bridge/Bridge.h"
#include "platform/foundation/VerboseLog.h"

namespace bridge {

// A delivery that throws ends the turn early: the events of the round that were not handed
// over yet go back to the front of the outbox, ahead of what other threads queued since, and
// the next thread to send delivers them. So one failed delivery stops no later event.
class Plugin::DeliveringTurn {
 public:
  DeliveringTurn(Plugin& plugin, std::unique_lock<std::mutex>& lock) : plugin_(plugin), lock_(lock) {
    plugin_.draining_ = true;
  }
  ~DeliveringTurn() {
    if (!lock_.owns_lock()) lock_.lock();
    std::vector<Delivery>& round = plugin_.delivering_;
    if (handedOver < round.size()) {
      plugin_.outbox_.insert(plugin_.outbox_.begin(),
                             std::make_move_iterator(round.begin() + static_cast<std::ptrdiff_t>(handedOver)),
                             std::make_move_iterator(round.end()));
    }
    round.clear();
    plugin_.draining_ = false;
  }
  DeliveringTurn(const DeliveringTurn&) = delete;
  DeliveringTurn& operator=(const DeliveringTurn&) = delete;

  // How many events of the current round were handed over, the one being handed over included.
  std::size_t handedOver = 0;

 private:
  Plugin& plugin_;
  std::unique_lock<std::mutex>& lock_;
};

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
  if (draining_ || !outbox_.empty()) {
    // Behind what is queued, in order: the delivering thread takes these after what it already
    // has, or, when a failed delivery left events queued and nobody delivers, this one does.
    for (std::size_t i = 0; i < listeners; ++i) outbox_.push_back(Delivery{eventName, data});
    drain(lock);
    return;
  }
  // Nobody delivers, so nothing is queued: this thread hands the event over itself, straight
  // from its arguments, and then whatever other threads queued meanwhile.
  DeliveringTurn turn(*this, lock);
  lock.unlock();
  if (WebContent* web = liveWebContent()) {
    for (std::size_t i = 0; i < listeners; ++i) web->receiveEvent(pluginName_, eventName, data);
  }
  lock.lock();
  deliverQueued(lock, turn);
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
  DeliveringTurn turn(*this, lock);
  deliverQueued(lock, turn);
}

void Plugin::deliverQueued(std::unique_lock<std::mutex>& lock, DeliveringTurn& turn) {
  while (!outbox_.empty()) {
    delivering_.swap(outbox_);
    turn.handedOver = 0;
    lock.unlock();
    if (WebContent* web = liveWebContent()) {
      for (const Delivery& delivery : delivering_) {
        ++turn.handedOver;
        web->receiveEvent(pluginName_, delivery.eventName, delivery.data);
      }
    }
    delivering_.clear();
    lock.lock();
  }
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
