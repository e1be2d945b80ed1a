/*
 * Records entries and the thread that added each, side by side under one mutex.
 */
#include "tests/support/Trace.h"

namespace support {

void Trace::add(std::string entry) {
  // Both vectors change under one lock, which keeps entry i paired with thread i.
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  threads_.push_back(std::this_thread::get_id());
}

std::vector<std::string> Trace::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::thread::id> Trace::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void Trace::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  threads_.clear();
}

}  // namespace support
