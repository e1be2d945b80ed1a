// Conversion of web and scenario values (JSON) into platform values. Text stays text.
// The conversion recurses once per level: REQUIRES the value nests no deeper than
// foundation::maximumJSONDepth (see JSONDepth.h), which outside input is checked against first.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/foundation/Value.h"

namespace foundation {

Value valueFromJSON(const nlohmann::json& json);

}  // namespace foundation
