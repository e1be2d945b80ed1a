// The host's --verbose trace: every call that reaches a stand-in, on standard error.
// Callers test verboseLogEnabled() first so that a quiet run builds no messages.
#pragma once

#include <string_view>

namespace foundation {

bool verboseLogEnabled();
void setVerboseLogEnabled(bool enabled);
void logVerbose(std::string_view message);

}  // namespace foundation
