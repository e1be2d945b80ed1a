/*
 * Keeps the registrations as an immutable shared list that is replaced whole. Adding an entry or
 * forgetting dead observers builds a pruned copy under the mutex and publishes it, while post()
 * takes the current list under the mutex and walks it unlocked. Dead observers are pruned lazily,
 * when an entry is added or when a post meets one.
 */
#include "platform/foundation/NotificationCenter.h"

#include <string>
#include <utility>

#include "platform/foundation/VerboseLog.h"

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter embedded;
  return Override::resolve(embedded);
}

void NotificationCenter::addEntry(std::weak_ptr<void> observer, Call call, std::string name,
                                  std::optional<Value> object) {
  verbose([&] {
    return "notification center: observer added for " + name +
           (object ? " object " + object->debugDescription() : std::string());
  });
  std::lock_guard lock(mutex_);
  // Room for one more, so the push_back does not reallocate; adding also drops observers that have
  // gone away.
  auto entries = living(*entries_, 1);
  entries->push_back(Entry{std::move(observer), std::move(call), std::move(name), std::move(object)});
  entries_ = std::move(entries);
}

std::shared_ptr<NotificationCenter::Entries> NotificationCenter::living(const Entries& entries, size_t room) {
  auto kept = std::make_shared<Entries>();
  kept->reserve(entries.size() + room);
  for (const Entry& entry : entries) {
    if (!entry.observer.expired()) kept->push_back(entry);
  }
  return kept;
}

void NotificationCenter::forgetExpired() {
  std::lock_guard lock(mutex_);
  entries_ = living(*entries_, 0);
}

void NotificationCenter::post(const Notification& notification) {
  verbose([&] {
    std::string message = "notification center: post ";
    message.append(notification.name);
    message.append(notification.object ? " object " + notification.object->debugDescription() : " without object");
    return message;
  });
  std::shared_ptr<const Entries> entries;
  {
    std::lock_guard lock(mutex_);
    // Holding the pointer keeps this list alive for the whole walk, even if a call registers and a
    // new list replaces it.
    entries = entries_;
  }
  bool anyExpired = false;
  for (const Entry& entry : *entries) {
    if (entry.name != notification.name) continue;
    if (entry.object && (!notification.object || !(*entry.object == *notification.object))) continue;
    // Locked only now: an observer that an earlier one's call let go of is not called.
    if (auto target = entry.observer.lock()) {
      entry.call(target.get(), notification);
    } else {
      anyExpired = true;
    }
  }
  // forgetExpired() rebuilds from the current list, not this snapshot, so registrations made
  // during this post are kept.
  if (anyExpired) forgetExpired();
}

}  // namespace foundation
