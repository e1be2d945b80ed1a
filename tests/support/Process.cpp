/*
 * Starts a child with posix_spawn, wiring its standard descriptors to files, a caller's
 * descriptor, pipes or nothing as ProcessOptions ask, and collects its exit code and output.
 * Output sent to pipes is read before waitpid, so the parent never waits on the child while the
 * child waits on a full pipe. Output sent to files is read back after the child is reaped, and
 * temporary files are then removed.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {

std::string temporaryPath(const std::string& name) {
  // The process id and this counter together keep names distinct across concurrent test processes
  // and calls, e.g. korvane-test-4242-0-stdout, then korvane-test-4242-1-stderr.
  static std::atomic<int> counter{0};
  return (std::filesystem::temp_directory_path() /
          ("korvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name))
      .string();
}

std::string writeTemporaryFile(const std::string& name, const std::string& text) {
  std::string path = temporaryPath(name);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete on return.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

bool isClosed(const ProcessOptions& options, int fd) {
  return std::find(options.closed.begin(), options.closed.end(), fd) != options.closed.end();
}

// Reads up to and including the first newline (or to the end), then closes the pipe.
std::string readFirstLineAndLeave(int fd) {
  std::string text;
  char chunk[4096];
  // Stops after the first chunk that holds a newline, or at end of file or a read error.
  while (text.find('\n') == std::string::npos) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return text.substr(0, text.find('\n') + 1);
}

// Reads both pipes to their ends, whichever has data first, then closes them.
void readBothToTheEnd(std::array<int, 2> fds, std::array<std::string*, 2> texts) {
  char chunk[64 * 1024];
  std::array<pollfd, 2> open{{{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}}};
  while (open[0].fd >= 0 || open[1].fd >= 0) {
    if (::poll(open.data(), open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot wait for the pipes");
    }
    for (size_t i = 0; i < open.size(); ++i) {
      if (open[i].fd < 0 || open[i].revents == 0) continue;
      // One read per ready pipe per poll, so neither pipe starves the other.
      ssize_t got = ::read(open[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        texts[i]->append(chunk, static_cast<size_t>(got));
        continue;
      }
      ::close(open[i].fd);
      // poll ignores negative descriptors, so an ended pipe drops out and the loop stops once both
      // have.
      open[i].fd = -1;
    }
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  std::string outPath = options.standardOutputPath.empty() ? temporaryPath("stdout") : options.standardOutputPath;
  std::string errPath = options.standardErrorPath.empty() ? temporaryPath("stderr") : options.standardErrorPath;
  int pipeEnds[2] = {-1, -1};
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 onto a standard descriptor
  // gives the child a copy without that flag.
  if ((options.readerLeavesAfterFirstLine || options.nonBlockingPipes) && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  int errorPipeEnds[2] = {-1, -1};
  if (options.nonBlockingPipes) {
    if (::pipe2(errorPipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    ::fcntl(errorPipeEnds[1], F_SETFL, O_NONBLOCK);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // For each descriptor, closing wins over the other choices; for input, a caller's descriptor
  // then wins over the path.
  if (isClosed(options, STDIN_FILENO)) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else if (options.standardInput >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.standardInput, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.standardInputPath.c_str(), O_RDONLY, 0);
  }
  if (isClosed(options, STDOUT_FILENO)) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else if (options.readerLeavesAfterFirstLine || options.nonBlockingPipes) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (isClosed(options, STDERR_FILENO)) {
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
  } else if (options.nonBlockingPipes) {
    posix_spawn_file_actions_adddup2(&actions, errorPipeEnds[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends, else the reads below would never see end of file after the
  // child exits.
  for (int end : {pipeEnds[1], errorPipeEnds[1]}) {
    if (end >= 0) ::close(end);
  }
  if (spawned != 0) {
    for (int end : {pipeEnds[0], errorPipeEnds[0]}) {
      if (end >= 0) ::close(end);
    }
    throw std::runtime_error("cannot start " + argv[0]);
  }
  ProcessResult result;
  if (options.readerLeavesAfterFirstLine) result.standardOutput = readFirstLineAndLeave(pipeEnds[0]);
  if (options.nonBlockingPipes) {
    // The delay lets the child fill the pipes before anyone reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(options.lateReaderMilliseconds));
    readBothToTheEnd({pipeEnds[0], errorPipeEnds[0]}, {&result.standardOutput, &result.standardError});
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const bool piped = options.readerLeavesAfterFirstLine || options.nonBlockingPipes;
  // A device given as the path (/dev/full) is not read back.
  if (!piped && !isClosed(options, STDOUT_FILENO) && std::filesystem::is_regular_file(outPath)) {
    result.standardOutput = readFile(outPath);
    // Only a temporary file is removed; a caller's path stays for the test to inspect.
    if (options.standardOutputPath.empty()) ::unlink(outPath.c_str());
  }
  if (!options.nonBlockingPipes && !isClosed(options, STDERR_FILENO) && std::filesystem::is_regular_file(errPath)) {
    result.standardError = readFile(errPath);
    if (options.standardErrorPath.empty()) ::unlink(errPath.c_str());
  }
  return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& standardInputPath) {
  ProcessOptions options;
  options.standardInputPath = standardInputPath;
  return runProcess(argv, options);
}

}  // namespace support
