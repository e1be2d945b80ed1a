// What reading outside input answers (the command line, the info file, scenario steps, a
// call's option groups): the value, or what was wrong with the input. Where the platform's own
// API answers none or an error object, that shape stays; this is for everything else.
//
// Asking an error result for its value is a programming error: it throws std::logic_error.
#pragma once

#include <boost/assert/source_location.hpp>
#include <boost/system/result.hpp>
#include <stdexcept>
#include <string>

#include "platform/foundation/TextEscaping.h"

namespace foundation {

// The field that was wrong, as a path ("androidParameters.packageName", "--web-log", "id"),
// and what was wrong with it, as a reader of the message needs it.
struct InputError {
  std::string path;
  std::string reason;

  friend bool operator==(const InputError&, const InputError&) = default;
};

template <class T>
using Result = boost::system::result<T, InputError>;

// The error as a message reads it: the reason, after the field it concerns, quoted as echoed
// input is ("\"associatedDomains\" must be a list of texts", "\"--scenario\" needs a file").
inline std::string describe(const InputError& error) {
  return error.path.empty() ? error.reason : quotedInput(error.path) + " " + error.reason;
}

// Found by the result's value() through argument-dependent lookup.
[[noreturn]] inline void throw_exception_from_error(const InputError& error, const boost::source_location&) {
  throw std::logic_error("the value of a failed result was asked for: " + error.path + ": " + error.reason);
}

}  // namespace foundation
