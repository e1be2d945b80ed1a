/*
 * Collects redirected output in memory under a mutex, so worker threads can write while the test
 * reads; each write is appended whole and, when a Trace is given, also copied to it with its
 * trailing newline removed and an "out: " or "err: " tag. verboseLines pairs such a capture of
 * standard error with the verbose-log switch.
 */
#include "tests/support/CapturedOutput.h"

#include "platform/foundation/VerboseLog.h"

namespace support {

CapturedOutput::CapturedOutput(Trace* trace, foundation::Stream stream)
    : trace_(trace), tag_(stream == foundation::Stream::standardOutput ? "out: " : "err: "), redirect_(stream, *this) {}

CapturedOutput::~CapturedOutput() = default;

void CapturedOutput::write(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    text_.append(line);
  }
  if (trace_ != nullptr) {
    // Drops one trailing newline only: "a\n" becomes "a", and "a" stays as it is.
    std::string_view body = line.substr(0, line.empty() || line.back() != '\n' ? line.size() : line.size() - 1);
    trace_->add(tag_ + std::string(body));
  }
}

// Splits on '\n', so "a\n\nb" gives three lines with an empty one in the middle.
std::vector<std::string> CapturedOutput::lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text_.size()) {
    size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    lines.push_back(text_.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string CapturedOutput::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::vector<std::string> verboseLines(bool on, const std::function<void()>& run) {
  struct Switch {
    explicit Switch(bool on) { foundation::setVerboseLogEnabled(on); }
    ~Switch() { foundation::setVerboseLogEnabled(false); }
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;
  };
  CapturedOutput err(nullptr, foundation::Stream::standardError);
  Switch verbose(on);
  run();
  return err.lines();
}

}  // namespace support
