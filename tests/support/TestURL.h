// The URL for a text that a test knows to be one.
#pragma once

#include <string_view>

#include "platform/foundation/URL.h"

namespace support {

// Text that is no URL fails the running test, naming the text, and throws, so that the test
// goes no further with a URL it did not mean.
foundation::URL url(std::string_view text);

}  // namespace support
