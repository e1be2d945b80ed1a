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

[[noreturn]] void fail(const std::string& message) {
  foundation::printDiagnostic("korvane-app: " + message);
  std::exit(2);  // NOLINT(concurrency-mt-unsafe): the platform's worker has nothing to run yet
}

std::string reason(int error) { return std::generic_category().message(error); }

[[noreturn]] void cannotUse(const std::string& path, int error) { fail(path + ": " + reason(error)); }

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

int openForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannotUse(path, errno);
  // A directory opens, but is no file of lines: refused before anything is opened for writing.
  if (auto file = fileOf(fd); file && S_ISDIR(file->st_mode)) cannotUse(path, EISDIR);
  return fd;
}

// The whole of a small file, or the errno of the read that failed.
int readAll(int fd, std::string& text) {
  char chunk[16 * 1024];
  while (true) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<size_t>(got));
    } else if (got == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

void readInfo(const std::string& path, int fd) {
  std::string text;
  if (int error = readAll(fd, text); error != 0) cannotUse(path, error);
  ::close(fd);
  // NUL is never part of JSON text; the parser would take it for the end of the file.
  nlohmann::json info = text.find('\0') == std::string::npos ? nlohmann::json::parse(text, nullptr, false)
                                                             : nlohmann::json(nlohmann::json::value_t::discarded);
  if (info.is_discarded()) fail(path + ": the info file is not JSON");
  if (auto set = foundation::Bundle::main().set(info); !set) {
    fail(path + ": " + foundation::Bundle::describe(set.error()));
  }
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
  const bool standardInputWasClosed = openMissingStandardDescriptors();
  // Standard output whose reader has gone away fails its writes with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);

  auto parsed = host::parseCommandLine(argc, argv);
  if (!parsed) fail(host::describe(parsed.error()) + "\n" + host::usage);
  const host::CommandLine& commandLine = *parsed;
  if (commandLine.help) {
    foundation::writeLine(foundation::Stream::standardOutput, host::usage);
    std::exit(0);  // NOLINT(concurrency-mt-unsafe): nothing has started
  }
  foundation::setVerboseLogEnabled(commandLine.verbose);

  // Everything read is opened, and checked against the web log, before anything is opened
  // for writing.
  const std::string scenarioName = commandLine.scenarioPath.value_or("standard input");
  if (!commandLine.scenarioPath && standardInputWasClosed) cannotUse(scenarioName, EBADF);
  const int scenario = commandLine.scenarioPath ? openForReading(*commandLine.scenarioPath) : STDIN_FILENO;
  const int info = commandLine.infoPath ? openForReading(*commandLine.infoPath) : -1;
  std::optional<struct stat> webLogFile;
  if (commandLine.webLogPath) {
    webLogFile = fileAt(*commandLine.webLogPath);
    if (sameRegularFile(webLogFile, fileOf(scenario))) {
      fail(std::string("--web-log and ") +
           (commandLine.scenarioPath ? "--scenario" : "the scenario on standard input") +
           " name the same file: " + *commandLine.webLogPath);
    }
    if (info >= 0 && sameRegularFile(webLogFile, fileOf(info))) {
      fail("--web-log and --info name the same file: " + *commandLine.webLogPath);
    }
  }
  if (commandLine.infoPath) readInfo(*commandLine.infoPath, info);

  if (principalClassName && *principalClassName != "UIApplication") {
    fail("no application class named \"" + *principalClassName + "\"");
  }
  auto application = std::make_shared<UIApplication>();
  std::shared_ptr<UIApplicationDelegate> delegate;
  if (delegateClassName) {
    delegate = DelegateClassRegistry::shared().make(*delegateClassName);
    if (!delegate) fail("no delegate class named \"" + *delegateClassName + "\"");
  } else {
    delegate = std::make_shared<UIApplicationDelegate>();
  }

  // A scenario that cannot be read at all plays nothing and overwrites nothing. (The web log
  // is made once the first of the scenario has arrived.)
  host::LineReader lines(scenario);
  if (!lines.waitForInput()) cannotUse(scenarioName, lines.error());

  // A web log on standard output's or standard error's own file is written through that
  // stream, so that the two interleave as whole lines instead of overwriting each other.
  std::shared_ptr<host::WebLog> webLog;
  if (!commandLine.webLogPath) {
    webLog = std::make_shared<host::WebLog>(foundation::Stream::standardError, "standard error");
  } else if (same(webLogFile, fileOf(STDOUT_FILENO))) {
    webLog = std::make_shared<host::WebLog>(foundation::Stream::standardOutput, *commandLine.webLogPath);
  } else if (same(webLogFile, fileOf(STDERR_FILENO))) {
    webLog = std::make_shared<host::WebLog>(foundation::Stream::standardError, *commandLine.webLogPath);
  } else {
    // Truncated once here; appending from then on, so that no write lands on another.
    int fd = ::open(commandLine.webLogPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) cannotUse(*commandLine.webLogPath, errno);
    webLog = std::make_shared<host::WebLog>(fd, *commandLine.webLogPath);
  }

  int status = 0;
  {
    host::Host host(application, delegate, webLog);
    std::int64_t lineNumber = 0;
    while (auto line = lines.next()) host.playLine(*line, ++lineNumber);
    if (lines.error() != 0) foundation::printDiagnostic("korvane-app: " + scenarioName + ": " + reason(lines.error()));
    host.finish();
    status = host.status();
  }
  // Answers that came after the end still had to be written, and every line on either stream.
  if ((webLog->failed() || webLog->anyCallLetGo() || foundation::outputFailed()) && status == 0) status = 1;
  if (lines.error() != 0) status = 2;
  // The app never returns to main: the process ends here, the platform's worker idle.
  std::exit(status);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace uikit
