// The process entry, run as a program whose UIApplicationMain only reports what it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Process.h"

#ifndef KORVANE_MAIN_PROGRAM
#error "the test needs the path of the entry program built with the reporting UIApplicationMain"
#endif

namespace {

std::string field(const std::string& name, const std::string& text) {
  return name + "=" + std::to_string(text.size()) + ":" + text + "\n";
}

// What the reporting UIApplicationMain writes when the entry passes `argv` through untouched,
// with no principal class and the delegate class "AppDelegate".
std::string expectedReport(const std::vector<std::string>& argv) {
  std::string report = "argc=" + std::to_string(argv.size()) + "\n";
  for (std::size_t i = 0; i < argv.size(); ++i) report += field("argv[" + std::to_string(i) + "]", argv[i]);
  report += "argv[" + std::to_string(argv.size()) + "]=null\n";
  report += "principal=null\n";
  report += field("delegate", "AppDelegate");
  return report;
}

TEST(Main, StartsThePlatformWithTheArgumentsAsReceived) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"no arguments", {}},
      {"ordinary", {"--scenario", "launch.jsonl", "--verbose"}},
      {"empty text", {"", "after-empty", ""}},
      {"spaces", {" ", "two words", "  leading and trailing  "}},
      {"non-ASCII", {"naïve", "日本語", "emoji-\xF0\x9F\x94\x97"}},
      {"shell characters", {"$HOME", "*", "a;b", "'quoted'", "\"double\"", "back\\slash"}},
      {"line breaks and tabs", {"one\ntwo", "tab\there"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{KORVANE_MAIN_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());

    support::ProcessResult result = support::runProcess(argv);

    EXPECT_EQ(result.standardOutput, expectedReport(argv));
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, 0) << "the entry must answer 0, not what UIApplicationMain returned";
  }
}

}  // namespace
