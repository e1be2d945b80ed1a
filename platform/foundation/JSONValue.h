// Conversion of web and scenario values (JSON) into platform values. Text stays text.
#pragma once

#include <nlohmann/json.hpp>

#include "foundation/Value.h"

namespace foundation {

Value valueFromJSON(const nlohmann::json& json);

}  // namespace foundation
