#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <utility>

#include "foundation/VerboseLog.h"

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter embedded;
  return Override::resolve(embedded);
}

void NotificationCenter::addEntry(std::weak_ptr<void> observer, Call call, std::string name,
                                  std::optional<Value> object) {
  if (verboseLogEnabled()) {
    logVerbose("notification center: observer added for " + name +
               (object ? " object " + object->debugDescription() : std::string()));
  }
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [](const Entry& e) { return e.observer.expired(); });
  entries_.push_back(Entry{std::move(observer), std::move(call), std::move(name), std::move(object)});
}

void NotificationCenter::post(const Notification& notification) {
  if (verboseLogEnabled()) {
    logVerbose("notification center: post " + notification.name +
               (notification.object ? " object " + notification.object->debugDescription() : " without object"));
  }
  // Each recipient is kept alive by its strong reference for the length of its call.
  boost::container::small_vector<std::pair<std::shared_ptr<void>, Call>, 4> recipients;
  {
    std::lock_guard lock(mutex_);
    bool anyExpired = false;
    for (const Entry& entry : entries_) {
      if (entry.name != notification.name) continue;
      if (entry.object && (!notification.object || !(*entry.object == *notification.object))) continue;
      if (auto target = entry.observer.lock()) {
        recipients.emplace_back(std::move(target), entry.call);
      } else {
        anyExpired = true;
      }
    }
    if (anyExpired) {
      std::erase_if(entries_, [](const Entry& e) { return e.observer.expired(); });
    }
  }
  for (auto& [target, call] : recipients) {
    call(target.get(), notification);
  }
}

}  // namespace foundation
