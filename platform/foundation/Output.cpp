#include "foundation/Output.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

namespace foundation {

namespace {

// Writes whole lines to a file descriptor. The mutex keeps a line that needs more than one
// write(2) from being split by another thread's line.
class DescriptorSink final : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    while (!line.empty()) {
      ssize_t written = ::write(fd_, line.data(), line.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return;  // A closed stream is not the application's failure to report.
      }
      line.remove_prefix(static_cast<size_t>(written));
    }
  }

 private:
  int fd_;
  std::mutex mutex_;
};

DescriptorSink& descriptorSink(Stream stream) {
  static DescriptorSink out(STDOUT_FILENO);
  static DescriptorSink err(STDERR_FILENO);
  return stream == Stream::standardOutput ? out : err;
}

std::atomic<OutputSink*>& slot(Stream stream) {
  static std::array<std::atomic<OutputSink*>, 2> slots{nullptr, nullptr};
  return slots[stream == Stream::standardOutput ? 0 : 1];
}

void emit(Stream stream, std::string_view message) {
  // Each thread reuses its own buffer, so a line costs no allocation once the buffer has grown.
  // Sinks take the line during write() only.
  thread_local std::string line;
  line.assign(message);
  line.push_back('\n');
  OutputSink* sink = slot(stream).load(std::memory_order_acquire);
  (sink != nullptr ? *sink : descriptorSink(stream)).write(line);
}

}  // namespace

void print(std::string_view message) { emit(Stream::standardOutput, message); }
void printDiagnostic(std::string_view message) { emit(Stream::standardError, message); }

ScopedOutputRedirect::ScopedOutputRedirect(Stream stream, OutputSink& sink)
    : stream_(stream), previous_(slot(stream).exchange(&sink, std::memory_order_acq_rel)) {}

ScopedOutputRedirect::~ScopedOutputRedirect() { slot(stream_).store(previous_, std::memory_order_release); }

}  // namespace foundation
