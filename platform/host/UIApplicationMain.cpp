// The platform's application entry on this machine: it makes sure of the standard streams,
// reads the command line, sets up the bundle, creates the application and its delegate, and
// plays the scenario to its end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/VerboseLog.h"
#include "platform/host/CommandLine.h"
#include "platform/host/Host.h"
#include "platform/host/LineReader.h"
#include "platform/host/WebLog.h"
#include "platform/uikit/UIKit.h"

namespace uikit {

namespace {

using foundation::InputError;
using foundation::Result;

// The most of an info file that is read: settings are a few lines.
constexpr std::size_t maximumInfoSize = std::size_t{16} * 1024 * 1024;

std::string reason(int error) { return std::generic_category().message(error); }

// Ends the process before anything has played, or after the scenario has: the platform's
// worker has nothing left to run either way.
[[noreturn]] void exitWith(int status, const std::string& message) {
  foundation::printDiagnostic("korvane-app: " + message);
  std::exit(status);  // NOLINT(concurrency-mt-unsafe)
}

// A file that cannot be used, as its message reads: "PATH: REASON".
[[noreturn]] void cannotUse(const InputError& error) { exitWith(2, error.path + ": " + error.reason); }

// Running out of memory, or of room for a thread, is nobody's programming error: whatever was
// written stays written (every line is written through at once), and the process ends with a
// message instead of an abort. The report allocates nothing.
void outOfMemory() {
  foundation::writeLine(foundation::Stream::standardError, "korvane-app: out of memory\n");
  std::_Exit(1);
}

// Descriptors 0 to 2 that the process was started without are opened on /dev/null, before
// anything else is opened and, as the lowest free descriptor, taken for a standard stream.
// Answers whether standard input was one of them.
bool openMissingStandardDescriptors() {
  bool inputWasClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    inputWasClosed = inputWasClosed || fd == STDIN_FILENO;
    // The lowest free descriptor is `fd` itself: the ones below it are open by now. It is a
    // standard stream, so it stays open across exec.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);  // NOLINT(android-cloexec-open)
  }
  return inputWasClosed;
}

std::optional<struct stat> fileOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return status;
}

std::optional<struct stat> fileAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool same(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
  return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// Only a regular file is overwritten by opening it for writing: a terminal or a pipe may well
// be both read and written.
bool sameRegularFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
  return same(a, b) && S_ISREG(a->st_mode);
}

Result<int> openForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return InputError{path, reason(errno)};
  // A directory opens, but is no file of lines: refused before anything is opened for writing.
  if (auto file = fileOf(fd); file && S_ISDIR(file->st_mode)) {
    ::close(fd);
    return InputError{path, reason(EISDIR)};
  }
  return fd;
}

// The settings of the info file at `path`, open as `fd`, set on the main bundle.
Result<void> readInfo(const std::string& path, int fd) {
  std::string text;
  char chunk[16 * 1024];
  int error = 0;
  while (text.size() <= maximumInfoSize) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) return InputError{path, reason(error)};
  if (text.size() > maximumInfoSize) return InputError{path, "the info file is larger than 16 MiB"};
  const std::string_view json = host::withoutByteOrderMark(text);
  // NUL is never part of JSON text; the parser would take it for the end of the file.
  nlohmann::json info = json.find('\0') == std::string_view::npos ? nlohmann::json::parse(json, nullptr, false)
                                                                  : nlohmann::json(nlohmann::json::value_t::discarded);
  if (info.is_discarded()) return InputError{path, "the info file is not JSON"};
  if (auto set = foundation::Bundle::main().set(info); !set) return InputError{path, foundation::describe(set.error())};
  return {};
}

// Where the web log goes: a standard stream when it names that stream's own file, so that the two
// interleave as whole lines instead of overwriting each other; otherwise a file of its own,
// truncated once and appended to from then on, so that no write lands on another.
Result<std::shared_ptr<host::WebLog>> openWebLog(const std::optional<std::string>& path,
                                                 const std::optional<struct stat>& file) {
  if (!path) return std::make_shared<host::WebLog>(foundation::Stream::standardError, "standard error");
  if (same(file, fileOf(STDOUT_FILENO)))
    return std::make_shared<host::WebLog>(foundation::Stream::standardOutput, *path);
  if (same(file, fileOf(STDERR_FILENO)))
    return std::make_shared<host::WebLog>(foundation::Stream::standardError, *path);
  int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return InputError{*path, reason(errno)};
  return std::make_shared<host::WebLog>(fd, *path);
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
  const bool standardInputWasClosed = openMissingStandardDescriptors();
  // Standard output whose reader has gone away fails its writes with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::set_new_handler(outOfMemory);

  auto parsed = host::parseCommandLine(argc, argv);
  if (!parsed) exitWith(2, foundation::describe(parsed.error()) + "\n" + host::usage);
  const host::CommandLine& commandLine = *parsed;
  if (commandLine.help) {
    foundation::writeLine(foundation::Stream::standardOutput, host::usage);
    std::exit(0);  // NOLINT(concurrency-mt-unsafe): nothing has started
  }
  foundation::setVerboseLogEnabled(commandLine.verbose);

  // Everything read is opened, and checked against the web log, before anything is opened
  // for writing.
  const std::string scenarioName = commandLine.scenarioPath.value_or("standard input");
  if (!commandLine.scenarioPath && standardInputWasClosed) cannotUse({scenarioName, reason(EBADF)});
  int scenario = STDIN_FILENO;
  if (commandLine.scenarioPath) {
    auto opened = openForReading(*commandLine.scenarioPath);
    if (!opened) cannotUse(opened.error());
    scenario = *opened;
  }
  int info = -1;
  if (commandLine.infoPath) {
    auto opened = openForReading(*commandLine.infoPath);
    if (!opened) cannotUse(opened.error());
    info = *opened;
  }
  std::optional<struct stat> webLogFile;
  if (commandLine.webLogPath) {
    webLogFile = fileAt(*commandLine.webLogPath);
    if (sameRegularFile(webLogFile, fileOf(scenario))) {
      exitWith(2, std::string("--web-log and ") +
                      (commandLine.scenarioPath ? "--scenario" : "the scenario on standard input") +
                      " name the same file: " + *commandLine.webLogPath);
    }
    if (info >= 0 && sameRegularFile(webLogFile, fileOf(info))) {
      exitWith(2, "--web-log and --info name the same file: " + *commandLine.webLogPath);
    }
  }
  if (commandLine.infoPath) {
    if (auto read = readInfo(*commandLine.infoPath, info); !read) cannotUse(read.error());
  }

  if (principalClassName && *principalClassName != "UIApplication") {
    exitWith(2, "no application class named \"" + *principalClassName + "\"");
  }
  auto application = std::make_shared<UIApplication>();
  std::shared_ptr<UIApplicationDelegate> delegate;
  if (delegateClassName) {
    delegate = DelegateClassRegistry::shared().make(*delegateClassName);
    if (!delegate) exitWith(2, "no delegate class named \"" + *delegateClassName + "\"");
  } else {
    delegate = std::make_shared<UIApplicationDelegate>();
  }

  // A scenario that cannot be read at all plays nothing and overwrites nothing: the web log is
  // made once the first of the scenario has arrived.
  host::LineReader lines(scenario);
  if (!lines.waitForInput()) cannotUse({scenarioName, reason(lines.error())});
  auto webLog = openWebLog(commandLine.webLogPath, webLogFile);
  if (!webLog) cannotUse(webLog.error());

  int status = 0;
  {
    host::Host host(application, delegate, *webLog);
    status = host.play(lines, scenarioName);
  }
  // Answers that came after the end still had to be written, and every line on either stream.
  if (((*webLog)->failed() || (*webLog)->anyCallLetGo() || foundation::outputFailed()) && status == 0) status = 1;
  if (lines.error() != 0) status = 2;
  // The app never returns to main: the process ends here, the platform's worker idle.
  std::exit(status);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace uikit
