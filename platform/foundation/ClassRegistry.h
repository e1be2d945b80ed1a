// The object runtime's table of classes: each class registers under its plain name with a
// factory, so that the platform can create an object from a name given as text, and name
// the class of a type. Registration happens during static initialisation; lookups after.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace foundation {

template <class Base, class... Args>
class ClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Base>(Args...)>;

  static ClassRegistry& shared() {
    static ClassRegistry registry;
    return registry;
  }

  void add(std::type_index type, std::string name, Factory factory) {
    std::lock_guard lock(mutex_);
    names_.insert_or_assign(type, name);
    auto [it, inserted] = factories_.insert_or_assign(name, std::move(factory));
    if (inserted) order_.push_back(it->first);
  }

  std::optional<std::string> nameOf(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = names_.find(type);
    if (it == names_.end()) return std::nullopt;
    return it->second;
  }

  // None when no class of that name is registered.
  std::shared_ptr<Base> make(const std::string& name, Args... args) const {
    Factory factory;
    {
      std::lock_guard lock(mutex_);
      auto it = factories_.find(name);
      if (it == factories_.end()) return nullptr;
      factory = it->second;
    }
    return factory(std::forward<Args>(args)...);
  }

  // The names in the order the classes registered.
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::string> names_;
  std::map<std::string, Factory> factories_;
  std::vector<std::string> order_;
};

}  // namespace foundation
