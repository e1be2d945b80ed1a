#include "platform/bridge/Plugin.h"

#include <algorithm>
#include <utility>

#include "platform/bridge/Bridge.h"
#include "platform/foundation/VerboseLog.h"

namespace bridge {

namespace {

// A thread's turn as a plugin's deliverer. However the turn ends (a delivery may throw), it
// ends with the lock held again and the flag cleared, so that the next thread to send or
// listen delivers what is still queued.
class DeliveringTurn {
 public:
  DeliveringTurn(bool& delivering, std::unique_lock<std::mutex>& lock) : delivering_(delivering), lock_(lock) {
    delivering_ = true;
  }
  ~DeliveringTurn() {
    if (!lock_.owns_lock()) lock_.lock();
    delivering_ = false;
  }
  DeliveringTurn(const DeliveringTurn&) = delete;
  DeliveringTurn& operator=(const DeliveringTurn&) = delete;

 private:
  bool& delivering_;
  std::unique_lock<std::mutex>& lock_;
};

}  // namespace

Plugin::Plugin() = default;

Plugin::Plugin(std::weak_ptr<Bridge> bridge, std::string pluginId, std::string pluginName)
    : bridge_(std::move(bridge)), pluginId_(std::move(pluginId)), pluginName_(std::move(pluginName)) {
  if (auto owner = bridge_.lock()) webContent_ = &owner->webContent();
}

WebContent* Plugin::liveWebContent() const { return bridge_.expired() ? nullptr : webContent_; }

Plugin::~Plugin() = default;

void Plugin::load() {}

void Plugin::notifyListeners(const std::string& eventName, nlohmann::json data, bool retainUntilConsumed) {
  std::unique_lock lock(mutex_);
  auto it = listeners_.find(eventName);
  if (it == listeners_.end() || it->second == 0) {
    if (retainUntilConsumed) retained_[eventName].push_back(std::move(data));
    lock.unlock();
    foundation::verbose([&] {
      return "bridge: " + pluginName_ + " event " + eventName +
             (retainUntilConsumed ? " held until a listener comes" : " dropped: nobody listens");
    });
    return;
  }
  for (std::size_t i = 1; i < it->second; ++i) outbox_.push_back(Delivery{eventName, data});
  outbox_.push_back(Delivery{eventName, std::move(data)});
  drain(lock);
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
  if (delivering_) return;  // the deliverer takes what was just queued before its turn ends
  DeliveringTurn turn(delivering_, lock);
  while (!outbox_.empty()) {
    // Taken off the queue before it is handed over: an event whose delivery throws was
    // delivered, and is not delivered again.
    Delivery next = std::move(outbox_.front());
    outbox_.pop_front();
    lock.unlock();
    if (WebContent* web = liveWebContent()) web->receiveEvent(pluginName_, next.eventName, next.data);
    lock.lock();
  }
}

PluginRegistry& PluginRegistry::shared() {
  static PluginRegistry registry;
  return registry;
}

void PluginRegistry::add(Entry entry) {
  std::lock_guard lock(mutex_);
  if (std::any_of(entries_.begin(), entries_.end(),
                  [&](const Entry& registered) { return registered.className == entry.className; })) {
    throw std::logic_error("plugin class " + entry.className + " is registered twice");
  }
  entries_.push_back(std::move(entry));
}

std::vector<PluginRegistry::Entry> PluginRegistry::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace bridge
