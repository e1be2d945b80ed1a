// Delivers posted notifications to the observers registered for their name.
//
// Observers are held weakly: one that has gone away is never called and needs no
// unregistering. A registration with no object receives notifications from any sender;
// one with an object only those whose object equals it (Objects by identity).
//
// Threads: any thread may register or post. Observers run on the posting thread, in the order
// they registered, and never while the center holds its lock, so an observer may post or
// register in turn. A post reaches the registrations made before it began; each observer is
// held by a strong reference for the length of its own call.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Notification.h"
#include "platform/foundation/ScopedOverride.h"

namespace foundation {

class NotificationCenter {
 public:
  // The process-wide center; a test may put a fresh one in its place with Override.
  static NotificationCenter& defaultCenter();
  using Override = ScopedOverride<NotificationCenter>;

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  template <class Observer>
  void addObserver(const std::shared_ptr<Observer>& observer, void (Observer::*selector)(const Notification&),
                   const std::string& name, const std::optional<Value>& object) {
    addEntry(
        std::weak_ptr<void>(observer),
        [selector](void* target, const Notification& notification) {
          (static_cast<Observer*>(target)->*selector)(notification);
        },
        name, object);
  }

  void post(const Notification& notification);
  void postNotificationNameObject(std::string_view name, std::optional<Value> object) {
    post(Notification{name, std::move(object)});
  }

 private:
  using Call = std::function<void(void* target, const Notification&)>;
  struct Entry {
    std::weak_ptr<void> observer;
    Call call;
    std::string name;
    std::optional<Value> object;
  };
  using Entries = std::vector<Entry>;
  void addEntry(std::weak_ptr<void> observer, Call call, std::string name, std::optional<Value> object);
  // A copy of `entries` without the observers that have gone away, with room for `room` more.
  static std::shared_ptr<Entries> living(const Entries& entries, size_t room);
  // Replaces the list by one without the observers that have gone away.
  void forgetExpired();

  std::mutex mutex_;
  // Copy on write: a list once published is never changed, so a post walks the one it took
  // without the lock, and registering or forgetting publishes a new one. Never null.
  std::shared_ptr<const Entries> entries_ = std::make_shared<const Entries>();
};

}  // namespace foundation
