// The process's two text streams. `print` is the application's standard output: one message
// and one newline as a single write, so lines from different threads never interleave.
// `printDiagnostic` is the same for standard error, where the stand-ins report.
//
// A test or benchmark redirects a stream to a sink of its own for a scope. The sink must
// outlive the redirection, and no thread may still print when it ends.
#pragma once

#include <string_view>

namespace foundation {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // `line` ends with its newline. Called from any thread, concurrently.
  virtual void write(std::string_view line) = 0;
};

enum class Stream { standardOutput, standardError };

void print(std::string_view message);
void printDiagnostic(std::string_view message);

class ScopedOutputRedirect {
 public:
  ScopedOutputRedirect(Stream stream, OutputSink& sink);
  ~ScopedOutputRedirect();
  ScopedOutputRedirect(const ScopedOutputRedirect&) = delete;
  ScopedOutputRedirect& operator=(const ScopedOutputRedirect&) = delete;

 private:
  Stream stream_;
  OutputSink* previous_;
};

// A sink that drops everything, for benchmarks.
class DiscardingSink final : public OutputSink {
 public:
  void write(std::string_view) override {}
};

}  // namespace foundation
