// The one limit on how deeply outside JSON may nest before the platform touches it. Copying,
// writing out or converting a JSON value recurses once per level, so a value from a scenario,
// an info file or the web content is measured first, without recursion, and refused past it.
// (Parsing and destroying a JSON value do not recurse.)
//
// Threads: any.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

namespace foundation {

// How many arrays and objects deep a value may nest: text or a number is 0 deep, an array or
// object one more than its deepest element ([] is 1 deep, [[1]] is 2).
inline constexpr std::size_t maximumJSONDepth = 512;

// True when `value` nests more than `limit` deep. Costs no allocation once a thread has
// measured a value of the same depth.
bool nestedDeeperThan(const nlohmann::json& value, std::size_t limit = maximumJSONDepth);

}  // namespace foundation
