// Runs a program as a child process and collects what it wrote, for tests of whole
// executables. Standard input comes from a file, or /dev/null.
#pragma once

#include <string>
#include <vector>

namespace support {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string standardOutput;
  std::string standardError;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& standardInputPath = "/dev/null");

// A fresh file path under the test's temporary directory.
std::string temporaryPath(const std::string& name);
// Writes `text` to a new temporary file and answers its path.
std::string writeTemporaryFile(const std::string& name, const std::string& text);
std::string readFile(const std::string& path);

}  // namespace support
