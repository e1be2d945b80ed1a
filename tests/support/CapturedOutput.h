// Redirects standard output (or standard error) to memory for the scope of a test. Each line
// is kept, and recorded in the trace as "out: LINE" (or "err: LINE") when one is given.
// REQUIRES: no thread prints once the capture ends; settle the work queue first.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Output.h"
#include "tests/support/Trace.h"

namespace support {

class CapturedOutput final : public foundation::OutputSink {
 public:
  explicit CapturedOutput(Trace* trace = nullptr, foundation::Stream stream = foundation::Stream::standardOutput);
  ~CapturedOutput() override;

  void write(std::string_view line) override;
  // The lines without their newlines.
  std::vector<std::string> lines() const;
  // Everything written, byte for byte.
  std::string text() const;

 private:
  Trace* trace_;
  const char* tag_;
  mutable std::mutex mutex_;
  std::string text_;
  foundation::ScopedOutputRedirect redirect_;
};

// The lines that `run` writes on standard error with the --verbose trace on or off; the trace
// is off again afterwards, whatever `run` did.
std::vector<std::string> verboseLines(bool on, const std::function<void()>& run);

}  // namespace support
