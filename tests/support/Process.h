// Runs a program as a child process and collects what it wrote, for tests of whole
// executables. Standard input comes from a file, or /dev/null, or a descriptor of the test's;
// the child can be started without some of its standard descriptors, and its standard output
// can be a pipe whose reader goes away early, or non-blocking pipes with a late reader.
#pragma once

#include <string>
#include <vector>

namespace support {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string standardOutput;
  std::string standardError;
};

struct ProcessOptions {
  std::string standardInputPath = "/dev/null";
  // A descriptor of the caller's to use as standard input instead of the path; -1: none.
  int standardInput = -1;
  // Standard descriptors (0, 1, 2) the child starts without; what it would have written there
  // is not collected.
  std::vector<int> closed;
  // The file standard output goes to, left in place (read back only when it is a regular file);
  // empty: a temporary one.
  std::string standardOutputPath;
  // The same for standard error.
  std::string standardErrorPath;
  // Standard output is a pipe whose reader takes the first line and then closes it; the
  // result's standard output is what that reader took.
  bool readerLeavesAfterFirstLine = false;
  // Standard output and standard error are pipes whose writing ends are non-blocking, as some
  // supervisors leave them, read only after `lateReaderMilliseconds` and then to their end.
  bool nonBlockingPipes = false;
  int lateReaderMilliseconds = 0;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options);
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& standardInputPath = "/dev/null");

// A fresh file path under the test's temporary directory.
std::string temporaryPath(const std::string& name);
// Writes `text` to a new temporary file and answers its path.
std::string writeTemporaryFile(const std::string& name, const std::string& text);
std::string readFile(const std::string& path);

}  // namespace support
