// What the fuzz targets share: a quiet standard error, a fixed bundle, and a loud stop for a broken
// invariant. Every target runs one input at a time on libFuzzer's thread; the platform's
// worker answers completions, and each target settles it before its input ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DiscardingSink.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/VerboseLog.h"

namespace fuzzing {

// Drops standard error, but remembers whether a plugin call was answered twice: a release
// build only reports that there, and for the fuzzer it is a finding.
class DiagnosticWatch final : public foundation::OutputSink {
 public:
  void write(std::string_view line) override {
    // The bridge's own report, not a verbose trace or a scenario message that quotes input.
    static constexpr std::string_view report = "() was answered twice; the second answer is dropped\n";
    if (line.starts_with("bridge: ") && line.ends_with(report)) answeredTwice_.store(true);
  }
  bool answeredTwice() const { return answeredTwice_.load(); }
  void reset() { answeredTwice_.store(false); }

 private:
  std::atomic<bool> answeredTwice_{false};
};

[[noreturn]] inline void broken(const std::string& invariant) {
  std::fprintf(stderr, "fuzz: invariant broken: %s\n", invariant.c_str());
  std::fflush(stderr);
  std::abort();
}

// Standard output and standard error go nowhere for the whole run; the verbose trace is on so
// that its descriptions of values and links run too.
struct QuietProcess {
  foundation::DiscardingSink out;
  DiagnosticWatch err;
  foundation::ScopedOutputRedirect outRedirect{foundation::Stream::standardOutput, out};
  foundation::ScopedOutputRedirect errRedirect{foundation::Stream::standardError, err};

  QuietProcess() {
    foundation::setVerboseLogEnabled(true);
    // A fixed seed makes the short links of one input the same on every run.
    foundation::Bundle::main().set(nlohmann::json{{"shortLinkSeed", std::uint64_t{1}}});
  }
};

// Set up once, from LLVMFuzzerInitialize, before any worker thread runs.
inline QuietProcess& quietProcess() {
  static auto* process = new QuietProcess;  // lives until exit: the worker may print late
  return *process;
}

}  // namespace fuzzing
