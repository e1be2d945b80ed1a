#include "platform/foundation/JSONDepth.h"

#include <utility>
#include <vector>

namespace foundation {

bool nestedDeeperThan(const nlohmann::json& value, std::size_t limit) {
  if (!value.is_structured()) return false;
  if (limit == 0) return true;
  // The path from `value` down to the container being walked: each open container's next
  // element and its end. The walk stops as soon as the path would pass `limit`, so it never
  // holds more than `limit` entries.
  using Position = std::pair<nlohmann::json::const_iterator, nlohmann::json::const_iterator>;
  std::vector<Position> path;
  path.emplace_back(value.cbegin(), value.cend());
  while (!path.empty()) {
    auto& [next, end] = path.back();
    if (next == end) {
      path.pop_back();
      continue;
    }
    const nlohmann::json& element = *next;
    ++next;
    if (!element.is_structured()) continue;
    if (path.size() == limit) return true;
    path.emplace_back(element.cbegin(), element.cend());
  }
  return false;
}

}  // namespace foundation
