// An output sink that drops every line: benchmarks and fuzz targets redirect a stream to one,
// so that what they measure or explore is not the terminal's speed.
//
// No state; any thread.
#pragma once

#include <string_view>

#include "platform/foundation/Output.h"

namespace foundation {

class DiscardingSink final : public OutputSink {
 public:
  void write(std::string_view) override {}
};

}  // namespace foundation
