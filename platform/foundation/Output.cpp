#include "platform/foundation/Output.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace foundation {

namespace {

bool sameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The standard streams' files, made at the first line either of them gets, when the process
// has its standard descriptors in place. When both are one file they share its lock.
class StandardFiles {
 public:
  StandardFiles() {
    if (sameFile(STDOUT_FILENO, STDERR_FILENO)) {
      output_.emplace(STDOUT_FILENO, error_);
    } else {
      output_.emplace(STDOUT_FILENO);
    }
  }
  OutputFile& operator[](Stream stream) { return stream == Stream::standardOutput ? *output_ : error_; }

 private:
  OutputFile error_{STDERR_FILENO};
  std::optional<OutputFile> output_;
};

OutputFile& standardFile(Stream stream) {
  static StandardFiles files;
  return files[stream];
}

std::atomic<OutputSink*>& slot(Stream stream) {
  static std::array<std::atomic<OutputSink*>, 2> slots{nullptr, nullptr};
  return slots[stream == Stream::standardOutput ? 0 : 1];
}

std::atomic<bool> anyWriteFailed{false};
std::atomic<bool> standardOutputReported{false};

void emit(Stream stream, std::initializer_list<std::string_view> pieces) {
  std::string line;
  std::size_t size = 1;
  for (std::string_view piece : pieces) size += piece.size();
  line.reserve(size);
  for (std::string_view piece : pieces) line.append(piece);
  line.push_back('\n');
  writeLine(stream, line);
}

// Waits until `fd` can take more: a descriptor left non-blocking (by a supervisor or a shell) with
// a slow reader answers EAGAIN instead of waiting itself. Answers 0, or the errno of poll(2).
int waitUntilWritable(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  while (::poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;  // ready, or in error: the next write tells which
}

}  // namespace

OutputFile::OutputFile(int fd) : fd_(fd), lock_(ownLock_) {}

OutputFile::OutputFile(int fd, OutputFile& sameFile) : fd_(fd), lock_(sameFile.lock_) {}

int OutputFile::write(std::string_view line) {
  std::lock_guard lock(lock_);
  if (error_ != 0) return error_;
  while (!line.empty()) {
    ssize_t written = ::write(fd_, line.data(), line.size());
    if (written >= 0) {
      line.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    if (error_ == EAGAIN || error_ == EWOULDBLOCK) error_ = waitUntilWritable(fd_);
    if (error_ != 0) return error_;
  }
  return 0;
}

int writeLine(Stream stream, std::string_view line) {
  if (OutputSink* sink = slot(stream).load(std::memory_order_acquire)) {
    sink->write(line);
    return 0;
  }
  int error = standardFile(stream).write(line);
  // A reader of standard output that went away is nobody's failure; any other failed write fails
  // the run. Standard output's is reported once, on standard error; standard error's cannot be.
  if (error == 0 || (stream == Stream::standardOutput && error == EPIPE)) return error;
  anyWriteFailed.store(true);
  if (stream == Stream::standardOutput && !standardOutputReported.exchange(true)) {
    writeLine(Stream::standardError, "korvane-app: standard output: " + std::generic_category().message(error) + "\n");
  }
  return error;
}

bool outputFailed() { return anyWriteFailed.load(); }

void print(std::string_view message) { emit(Stream::standardOutput, {message}); }
void print(std::initializer_list<std::string_view> pieces) { emit(Stream::standardOutput, pieces); }
void printDiagnostic(std::string_view message) { emit(Stream::standardError, {message}); }

ScopedOutputRedirect::ScopedOutputRedirect(Stream stream, OutputSink& sink)
    : stream_(stream), previous_(slot(stream).exchange(&sink, std::memory_order_acq_rel)) {}

ScopedOutputRedirect::~ScopedOutputRedirect() { slot(stream_).store(previous_, std::memory_order_release); }

}  // namespace foundation
