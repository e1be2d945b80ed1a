// One posted notification: a name and an object, which may be absent. A notification lives for
// its post, and its name is the poster's text: an observer that keeps the name copies it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace foundation {

struct Notification {
  std::string_view name;
  std::optional<Value> object;
};

}  // namespace foundation
