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
    factories_.insert_or_assign(std::move(name), std::move(factory));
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

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::string> names_;
  std::map<std::string, Factory> factories_;
};

}  // namespace foundation
