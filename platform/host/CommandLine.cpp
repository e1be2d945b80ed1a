/*
 * Reads the host's arguments into a CommandLine, stopping at the first one that is wrong, and
 * holds the usage text printed for --help.
 */
#include "platform/host/CommandLine.h"

#include <string_view>

#include "platform/foundation/JSONDepth.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/host/LineReader.h"

namespace host {

const char* const usage =
    "usage: korvane-app [--scenario FILE] [--web-log FILE] [--info FILE] [--verbose]\n"
    "Plays a scenario of phone events to the app, one JSON object a line.\n"
    "  --scenario FILE  the scenario (JSON Lines); standard input when absent\n"
    "  --web-log FILE   where the web content's side goes (JSON Lines); standard error when absent;\n"
    "                   standard output's or standard error's own file goes through that stream\n"
    "  --info FILE      the app bundle's settings, a JSON object\n"
    "  --verbose        log every call that reaches the platform on standard error\n"
    "  --help           print this and exit\n"
    "A scenario line is at most 16 MiB, and the values of a step nest arrays and objects at most\n"
    "512 deep; an info file is at most 16 MiB.\n"
    "Exit status: 0 when every line ran; 1 when a line was reported as an error, standard output,\n"
    "standard error or the web log could not be written, a call was let go without an answer, or\n"
    "the app ran out of memory or could not start a thread; 2 for a bad command line, a scenario\n"
    "or info file that cannot be opened or read, a web log that cannot be opened, or a web log\n"
    "that names the same file as the scenario or the info file.\n";

// These asserts tie the limits written in the usage text to the constants that enforce them:
// changing either constant fails the build until the text is changed with it.
static_assert(foundation::maximumJSONDepth == 512, "the usage text names the nesting limit");
static_assert(maximumLineLength == std::size_t{16} * 1024 * 1024, "the usage text names the line limit");

foundation::Result<CommandLine> parseCommandLine(int argc, const char* const argv[]) {
  CommandLine options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Points at the path field that a file-taking option fills; it stays null for the flags and
    // for unknown arguments.
    std::optional<std::string>* target = nullptr;
    if (arg == "--scenario") target = &options.scenarioPath;
    if (arg == "--web-log") target = &options.webLogPath;
    if (arg == "--info") target = &options.infoPath;
    if (target != nullptr) {
      // A file option given as the last argument has no file: "--info" alone answers the path
      // "--info" with the reason "needs a file".
      if (i + 1 >= argc) return foundation::InputError{std::string(arg), "needs a file"};
      // A repeated option is refused rather than letting the later file win.
      if (*target) return foundation::InputError{std::string(arg), "is given twice"};
      *target = argv[++i];
      // The file's argument was consumed by the ++i above, so the loop must not also test it as an
      // option.
      continue;
    }
    if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      // The path is empty, so describe() shows only the reason, and the argument is quoted and cut
      // as echoed input.
      return foundation::InputError{"", "unknown argument " + foundation::quotedInput(arg)};
    }
  }
  // --help does not stop the loop: "--help --bogus" still answers an error.
  return options;
}

}  // namespace host
