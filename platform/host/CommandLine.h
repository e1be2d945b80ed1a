// The host's command line:
//   korvane-app [--scenario FILE] [--web-log FILE] [--info FILE] [--verbose]
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace host {

struct CommandLine {
  std::optional<std::string> scenarioPath;  // none: standard input
  std::optional<std::string> webLogPath;    // none: standard error
  std::optional<std::string> infoPath;      // none: the defaults
  bool verbose = false;
  bool help = false;
};

// The options, or a message that names what was wrong.
std::variant<CommandLine, std::string> parseCommandLine(int argc, const char* const argv[]);

extern const char* const usage;

}  // namespace host
