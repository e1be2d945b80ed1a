/*
 * Parses text that a test supplies into a URL, and fails the test loudly on bad text.
 */
#include "tests/support/TestURL.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace support {

foundation::URL url(std::string_view text) {
  auto parsed = foundation::URL::fromString(std::string(text));
  if (!parsed) {
    const std::string message = "not a URL in a test: \"" + std::string(text) + "\"";
    // ADD_FAILURE marks the test failed even if a caller catches the exception.
    ADD_FAILURE() << message;
    throw std::invalid_argument(message);
  }
  return *parsed;
}

}  // namespace support
