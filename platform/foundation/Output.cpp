#include "platform/foundation/Output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>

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

void emit(Stream stream, std::initializer_list<std::string_view> pieces) {
  // Each thread reuses its own buffer, so a line costs no allocation once the buffer has grown.
  // Sinks take the line during write() only.
  thread_local std::string line;
  line.clear();
  for (std::string_view piece : pieces) line.append(piece);
  line.push_back('\n');
  writeLine(stream, line);
}

}  // namespace

OutputFile::OutputFile(int fd) : fd_(fd), lock_(ownLock_) {}

OutputFile::OutputFile(int fd, OutputFile& sameFile) : fd_(fd), lock_(sameFile.lock_) {}

int OutputFile::write(std::string_view line) {
  std::lock_guard lock(lock_);
  if (error_ != 0) return error_;
  while (!line.empty()) {
    ssize_t written = ::write(fd_, line.data(), line.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return error_;
    }
    line.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

int writeLine(Stream stream, std::string_view line) {
  if (OutputSink* sink = slot(stream).load(std::memory_order_acquire)) {
    sink->write(line);
    return 0;
  }
  return standardFile(stream).write(line);
}

void print(std::string_view message) { emit(Stream::standardOutput, {message}); }
void print(std::initializer_list<std::string_view> pieces) { emit(Stream::standardOutput, pieces); }
void printDiagnostic(std::string_view message) { emit(Stream::standardError, {message}); }

ScopedOutputRedirect::ScopedOutputRedirect(Stream stream, OutputSink& sink)
    : stream_(stream), previous_(slot(stream).exchange(&sink, std::memory_order_acq_rel)) {}

ScopedOutputRedirect::~ScopedOutputRedirect() { slot(stream_).store(previous_, std::memory_order_release); }

}  // namespace foundation
