/*
 * Tests parseCommandLine. The helper parse puts a program name in front as argv[0], so each case
 * lists only the real arguments. With no arguments every option is off; each file-taking option
 * stores its path, and --verbose sets its flag. A bad argument gives an error whose path names the
 * option at fault, or is empty for an unknown argument. Its described message echoes the argument
 * escaped and cut to 200 bytes.
 */
#include "platform/host/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

foundation::Result<host::CommandLine> parse(std::vector<const char*> args) {
  // argv[0] is the program name, so it is skipped rather than read as an option.
  args.insert(args.begin(), "korvane-app");
  return host::parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NoArgumentsReadsStandardStreams) {
  auto parsed = parse({});
  ASSERT_TRUE(parsed.has_value());
  const host::CommandLine& options = *parsed;
  EXPECT_FALSE(options.scenarioPath);
  EXPECT_FALSE(options.webLogPath);
  EXPECT_FALSE(options.infoPath);
  EXPECT_FALSE(options.verbose);
  EXPECT_FALSE(options.help);
}

TEST(CommandLine, EveryOptionIsTaken) {
  auto parsed = parse({"--verbose", "--scenario", "s.jsonl", "--web-log", "w.jsonl", "--info", "i.json"});
  ASSERT_TRUE(parsed.has_value());
  const host::CommandLine& options = *parsed;
  EXPECT_EQ(options.scenarioPath, "s.jsonl");
  EXPECT_EQ(options.webLogPath, "w.jsonl");
  EXPECT_EQ(options.infoPath, "i.json");
  EXPECT_TRUE(options.verbose);
}

TEST(CommandLine, BadArgumentsAreNamed) {
  const std::string longArgument(300, 'x');
  struct Case {
    std::vector<const char*> args;
    std::string option;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--scenario"}, "--scenario", "\"--scenario\" needs a file"},
      {{"--info", "a", "--info", "b"}, "--info", "\"--info\" is given twice"},
      {{"--colour"}, "", "unknown argument \"--colour\""},
      {{"scenario.jsonl"}, "", "unknown argument \"scenario.jsonl\""},
      // Echoed as scenario messages echo input: escaped, so that it stays on the line, and cut.
      {{"--bogus\nscenario:1: fake"}, "", "unknown argument \"--bogus\\nscenario:1: fake\""},
      {{longArgument.c_str()}, "", "unknown argument \"" + std::string(200, 'x') + "...\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto parsed = parse(c.args);
    ASSERT_TRUE(parsed.has_error());
    // Empty when no known option is to blame.
    EXPECT_EQ(parsed.error().path, c.option);
    EXPECT_EQ(foundation::describe(parsed.error()), c.message);
  }
}

}  // namespace
