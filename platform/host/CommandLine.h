// The host's command line:
//   korvane-app [--scenario FILE] [--web-log FILE] [--info FILE] [--verbose]
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Result.h"

namespace host {

struct CommandLine {
  std::optional<std::string> scenarioPath;  // none: standard input
  std::optional<std::string> webLogPath;    // none: standard error
  std::optional<std::string> infoPath;      // none: the defaults
  bool verbose = false;
  bool help = false;
};

// The options, or what was wrong: the option at fault as the path ("--scenario"; empty for an
// argument that is no option at all) and the reason.
foundation::Result<CommandLine> parseCommandLine(int argc, const char* const argv[]);

extern const char* const usage;

}  // namespace host
