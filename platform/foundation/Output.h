// The process's two text streams. `print` is the application's standard output: one message
// and one newline as a single write, so lines from different threads never interleave.
// `printDiagnostic` is the same for standard error, where the stand-ins report. Everything
// that writes lines to either stream, or to a file of its own, goes through an OutputFile, so
// that a line is always one write under the lock of the file it goes to.
//
// A test or benchmark redirects a stream to a sink of its own for a scope. The sink must
// outlive the redirection, and no thread may still print when it ends.
//
// Standard output whose reader has gone away (a closed pipe) is nobody's failure: its lines
// are dropped. The process must ignore SIGPIPE for that, as the host does. A descriptor left
// non-blocking is waited on until it can take the line: nothing is dropped for a slow reader.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // `line` ends with its newline. Called from any thread, concurrently.
  virtual void write(std::string_view line) = 0;
};

enum class Stream { standardOutput, standardError };

// A descriptor that whole lines go to: each line is one write(2) under the file's lock, and a
// write cut short, or one that would block, is finished under the same lock, so lines from
// different threads never cut into each other. After a write fails the file is given up: later lines are dropped and
// answer the same error. The descriptor stays the caller's, open while the OutputFile lives.
//
// Threads: any.
class OutputFile {
 public:
  explicit OutputFile(int fd);
  // A second descriptor of `sameFile`'s file (standard output and standard error sent to one
  // pipe): both take one lock, so that their lines never cut into each other either.
  OutputFile(int fd, OutputFile& sameFile);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes `line`, which ends with its newline. Answers 0, or the errno of the failed write.
  int write(std::string_view line);

 private:
  int fd_;
  std::mutex ownLock_;
  std::mutex& lock_;
  int error_ = 0;  // guarded by lock_
};

void print(std::string_view message);
// The same for a message in pieces, one after the other on the line: nothing puts the message
// together before the line is made.
void print(std::initializer_list<std::string_view> pieces);
void printDiagnostic(std::string_view message);

// Writes `line`, which ends with its newline, where print() or printDiagnostic() would: to the
// sink redirecting `stream`, or to the stream's own OutputFile. Answers 0, or the errno of the
// failed write (a sink never fails). The first failure on standard output other than EPIPE is
// reported on standard error as "korvane-app: standard output: REASON".
int writeLine(Stream stream, std::string_view line);

// True once a line for standard output (other than to a reader that went away) or for standard
// error could not be written: the run has lost output and must not end as a success.
bool outputFailed();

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

}  // namespace foundation
