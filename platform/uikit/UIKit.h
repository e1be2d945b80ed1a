// The UI framework's application types, as far as the app delegate meets them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace uikit {

// The launch options and the open-URL options, by the keys' texts.
using LaunchOptions = foundation::Dictionary;
using OpenURLOptions = foundation::Dictionary;

inline constexpr std::string_view UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr std::string_view UIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr std::string_view UIApplicationLaunchOptionsAnnotationKey = "UIApplicationLaunchOptionsAnnotationKey";
inline constexpr std::string_view UIApplicationLaunchOptionsUserActivityDictionaryKey =
    "UIApplicationLaunchOptionsUserActivityDictionaryKey";
inline constexpr std::string_view UIApplicationOpenURLOptionsSourceApplicationKey =
    "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr std::string_view UIApplicationOpenURLOptionsAnnotationKey = "UIApplicationOpenURLOptionsAnnotationKey";
inline constexpr std::string_view UIApplicationOpenURLOptionsOpenInPlaceKey =
    "UIApplicationOpenURLOptionsOpenInPlaceKey";

inline constexpr std::string_view NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

class UIResponder {
 public:
  virtual ~UIResponder() = default;
};

class UIWindow {
 public:
  virtual ~UIWindow() = default;
};

// The one application object of the process.
class UIApplication {
 public:
  virtual ~UIApplication() = default;
};

// An activity that the system continues in the app, such as a universal link.
class NSUserActivity {
 public:
  explicit NSUserActivity(std::string activityType) : activityType_(std::move(activityType)) {}
  const std::string& activityType() const { return activityType_; }
  const std::optional<foundation::URL>& webpageURL() const { return webpageURL_; }
  void setWebpageURL(std::optional<foundation::URL> url) { webpageURL_ = std::move(url); }

 private:
  std::string activityType_;
  std::optional<foundation::URL> webpageURL_;
};

// An object that can restore the state of a continued activity.
class UIUserActivityRestoring {
 public:
  virtual ~UIUserActivityRestoring() = default;
  virtual void restoreUserActivityState(const std::shared_ptr<NSUserActivity>& activity) = 0;
};

using RestorableObjects = std::vector<std::shared_ptr<UIUserActivityRestoring>>;
// The system's restoration handler. Copies share what it holds; it may be called on any
// thread, any number of times.
using RestorationHandler = std::function<void(std::optional<RestorableObjects>)>;

// The application's callbacks. The base does nothing and declines what it is offered.
// The platform calls them on its main thread.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;

  virtual bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&,
                                                        const std::optional<LaunchOptions>&) {
    return true;
  }
  virtual void applicationDidBecomeActive(const std::shared_ptr<UIApplication>&) {}
  virtual void applicationWillResignActive(const std::shared_ptr<UIApplication>&) {}
  virtual void applicationDidEnterBackground(const std::shared_ptr<UIApplication>&) {}
  virtual void applicationWillEnterForeground(const std::shared_ptr<UIApplication>&) {}
  virtual void applicationWillTerminate(const std::shared_ptr<UIApplication>&) {}
  virtual bool applicationOpenURLOptions(const std::shared_ptr<UIApplication>&, const foundation::URL&,
                                         const OpenURLOptions&) {
    return false;
  }
  virtual bool applicationContinueUserActivityRestorationHandler(const std::shared_ptr<UIApplication>&,
                                                                 const std::shared_ptr<NSUserActivity>&,
                                                                 const RestorationHandler&) {
    return false;
  }
};

// Application delegate classes by their plain class name. A class registers with
// DelegateClass<T> in its own source file, during static initialisation; UIApplicationMain
// creates the delegate from the name it is given. Used from any thread.
class DelegateClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<UIApplicationDelegate>()>;
  struct Entry {
    std::type_index type;
    std::string className;
    Factory factory;
  };

  static DelegateClassRegistry& shared() {
    static DelegateClassRegistry registry;
    return registry;
  }

  // Throws std::logic_error for a class, or a class name, registered before: a programming
  // error.
  void add(Entry entry) {
    std::lock_guard lock(mutex_);
    if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& registered) {
          return registered.type == entry.type || registered.className == entry.className;
        })) {
      throw std::logic_error("delegate class " + entry.className + " is registered twice");
    }
    entries_.push_back(std::move(entry));
  }

  // A new delegate of the class registered under `className`; null when there is none.
  std::shared_ptr<UIApplicationDelegate> make(std::string_view className) const {
    Factory factory;
    {
      std::lock_guard lock(mutex_);
      auto it = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return entry.className == className; });
      if (it == entries_.end()) return nullptr;
      factory = it->factory;
    }
    return factory();
  }

  // The name under which `type` registered, or none.
  std::optional<std::string> nameOf(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.type == type; });
    if (it == entries_.end()) return std::nullopt;
    return it->className;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // GUARDED_BY(mutex_): in the order registered
};

template <class T>
struct DelegateClass {
  explicit DelegateClass(std::string className) {
    DelegateClassRegistry::shared().add({typeid(T), std::move(className), [] { return std::make_shared<T>(); }});
  }
};

// The plain name under which a class registered. Throws std::logic_error for a class that
// never registered: a build that forgot to link it.
template <class T>
std::string NSStringFromClass() {
  if (auto name = DelegateClassRegistry::shared().nameOf(typeid(T))) return *name;
  throw std::logic_error("class is not registered with the runtime");
}

// Starts the application: creates the application object and, from its class name, the
// delegate, then delivers the system's events to it. On the phone it never returns.
int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName);

}  // namespace uikit
