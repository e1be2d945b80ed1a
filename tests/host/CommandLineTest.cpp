#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::variant<host::CommandLine, std::string> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "korvane-app");
  return host::parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NoArgumentsReadsStandardStreams) {
  auto parsed = parse({});
  ASSERT_TRUE(std::holds_alternative<host::CommandLine>(parsed));
  const auto& options = std::get<host::CommandLine>(parsed);
  EXPECT_FALSE(options.scenarioPath);
  EXPECT_FALSE(options.webLogPath);
  EXPECT_FALSE(options.infoPath);
  EXPECT_FALSE(options.verbose);
  EXPECT_FALSE(options.help);
}

TEST(CommandLine, EveryOptionIsTaken) {
  auto parsed = parse({"--verbose", "--scenario", "s.jsonl", "--web-log", "w.jsonl", "--info", "i.json"});
  ASSERT_TRUE(std::holds_alternative<host::CommandLine>(parsed));
  const auto& options = std::get<host::CommandLine>(parsed);
  EXPECT_EQ(options.scenarioPath, "s.jsonl");
  EXPECT_EQ(options.webLogPath, "w.jsonl");
  EXPECT_EQ(options.infoPath, "i.json");
  EXPECT_TRUE(options.verbose);
}

TEST(CommandLine, BadArgumentsAreNamed) {
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--scenario"}, "--scenario needs a file"},
      {{"--info", "a", "--info", "b"}, "--info is given twice"},
      {{"--colour"}, "unknown argument \"--colour\""},
      {{"scenario.jsonl"}, "unknown argument \"scenario.jsonl\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.message);
  }
}

}  // namespace
