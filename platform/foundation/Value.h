// The platform's dictionary values: launch options, open-URL options, notification payloads.
// A URL is a value of its own kind, never text. An Object is an opaque platform object,
// compared by identity. Values are immutable once built and safe to share between threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/URL.h"

namespace foundation {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

// An opaque platform object. Two Objects are equal when they are the same object.
class Object {
 public:
  Object(std::shared_ptr<const void> identity, std::string className)
      : identity_(std::move(identity)), className_(std::move(className)) {}
  const std::string& className() const { return className_; }
  friend bool operator==(const Object& a, const Object& b) { return a.identity_ == b.identity_; }

 private:
  std::shared_ptr<const void> identity_;
  std::string className_;
};

class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <class Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>, int> = 0>
  Value(Int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(std::string text) : v_(std::move(text)) {}
  Value(URL url) : v_(std::move(url)) {}
  Value(Array array) : v_(std::move(array)) {}
  Value(Dictionary dictionary) : v_(std::move(dictionary)) {}
  Value(Object object) : v_(std::move(object)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  // Conditional conversions: the value when it is of that kind, otherwise null.
  template <class T>
  const T* getIf() const {
    return std::get_if<T>(&v_);
  }
  const std::string* text() const { return getIf<std::string>(); }
  const URL* url() const { return getIf<URL>(); }
  const Dictionary* dictionary() const { return getIf<Dictionary>(); }

  // A short description for logs and test failures.
  std::string debugDescription() const;

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, URL, Array, Dictionary, Object> v_;
};

}  // namespace foundation
