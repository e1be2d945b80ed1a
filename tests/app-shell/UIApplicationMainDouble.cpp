// Stands in for the platform's UIApplicationMain in a program built from the real process
// entry, so that a test can read what the entry handed over. Each text is written with its
// length first, so empty, blank and multi-byte arguments stay unambiguous. It returns a
// status of its own that the entry must not pass on.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/uikit/UIKit.h"

namespace {

void writeField(const std::string& name, const char* text) {
  std::string line = name + "=";
  if (text == nullptr) {
    line += "null";
  } else {
    line += std::to_string(std::strlen(text)) + ":" + text;
  }
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int uikit::UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                             std::optional<std::string> delegateClassName) {
  std::string count = "argc=" + std::to_string(argc) + "\n";
  std::fwrite(count.data(), 1, count.size(), stdout);
  for (int i = 0; i <= argc; ++i) writeField("argv[" + std::to_string(i) + "]", argv[i]);
  writeField("principal", principalClassName ? principalClassName->c_str() : nullptr);
  writeField("delegate", delegateClassName ? delegateClassName->c_str() : nullptr);
  std::fflush(stdout);
  return 7;
}
