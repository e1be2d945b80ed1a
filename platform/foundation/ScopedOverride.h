// Process-wide services with one embedded implementation that a test can replace for its own
// scope. The replacement is not owned: it must outlive the override, and every thread that
// may still reach the service (a worker answering a completion) must have finished first.
#pragma once

#include <atomic>

namespace foundation {

template <class Service>
class ScopedOverride {
 public:
  explicit ScopedOverride(Service& replacement) : previous_(slot().exchange(&replacement, std::memory_order_acq_rel)) {}
  ~ScopedOverride() { slot().store(previous_, std::memory_order_release); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

  // The replacement in force, or `embedded` when there is none.
  static Service& resolve(Service& embedded) {
    Service* replacement = slot().load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : embedded;
  }

 private:
  static std::atomic<Service*>& slot() {
    static std::atomic<Service*> current{nullptr};
    return current;
  }
  Service* previous_;
};

}  // namespace foundation
