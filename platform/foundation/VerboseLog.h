// The host's --verbose trace: every call that reaches a stand-in, one "verbose: " line on
// standard error each.
//
//   foundation::verbose([&] { return "tracking: request authorization"; });
//
// The callable builds the message; it is called only when the trace is on, so a quiet run
// builds nothing. It answers anything a std::string_view can be made from.
//
// Threads: any; the trace is switched on or off before the platform's threads start.
#pragma once

#include <string_view>

namespace foundation {

bool verboseLogEnabled();
void setVerboseLogEnabled(bool enabled);

namespace detail {
void writeVerboseLine(std::string_view message);
}  // namespace detail

template <class BuildMessage>
void verbose(BuildMessage&& buildMessage) {
  if (verboseLogEnabled()) detail::writeVerboseLine(std::string_view(buildMessage()));
}

}  // namespace foundation
