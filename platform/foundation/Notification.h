// One posted notification: a name and an object, which may be absent.
#pragma once

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace foundation {

struct Notification {
  std::string name;
  std::optional<Value> object;
};

}  // namespace foundation
