// The whole program, run as a process on scenarios, as a newcomer runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Process.h"

namespace {

const std::string app = KORVANE_APP_PATH;
const std::filesystem::path examples = KORVANE_EXAMPLES_DIR;

TEST(KorvaneApp, ExampleScenariosPrintExactlyTheirExpectedOutput) {
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".jsonl") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    std::vector<std::string> argv = {app, "--scenario", entry.path().string()};
    const auto info = examples / (name + ".info.json");
    if (std::filesystem::exists(info)) {
      argv.insert(argv.end(), {"--info", info.string()});
    }
    const std::string webLog = support::temporaryPath(name + ".web.jsonl");
    argv.insert(argv.end(), {"--web-log", webLog});

    auto result = support::runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, support::readFile((examples / "expected" / (name + ".out")).string()));
    EXPECT_EQ(support::readFile(webLog), support::readFile((examples / "expected" / (name + ".web.jsonl")).string()));
    std::filesystem::remove(webLog);
    ++played;
  }
  EXPECT_GE(played, 4);
}

TEST(KorvaneApp, ScenarioFromStandardInputAndWebLogOnStandardError) {
  const std::string scenario = support::writeTemporaryFile(
      "stdin.jsonl",
      "{\"listen\": {\"plugin\": \"DynamicLinksPlugin\", \"event\": \"deepLinkOpen\"}}\n"
      "{\"openURL\": {\"url\": \"com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fa\"}}\n");
  auto result = support::runProcess({app}, scenario);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput,
            "Facebook: check if autolog enabled: true\n"
            "DynamicLinksPlugin.handleLink() - url: https://korvane.app/a\n");
  EXPECT_NE(result.standardError.find("{\"event\":{\"plugin\":\"DynamicLinksPlugin\",\"event\":\"deepLinkOpen\","
                                      "\"data\":{\"url\":\"https://korvane.app/a\"}}}\n"),
            std::string::npos)
      << result.standardError;
}

TEST(KorvaneApp, AReportedLineMakesTheExitStatusOne) {
  const std::string scenario =
      support::writeTemporaryFile("bad.jsonl", "{\"launch\": {}}\n{oops\n{\"becomeActive\": {}}\n");
  auto result = support::runProcess({app, "--scenario", scenario, "--web-log", "/dev/null"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.standardError.find("scenario:2: the line is not JSON\n"), std::string::npos);
  // The line after the bad one still ran: the activation's tracking answer was written.
  EXPECT_EQ(result.standardOutput,
            "Facebook: check if autolog enabled: true\n"
            "Asking for ATT permissions (default)\n");
}

TEST(KorvaneApp, InfoFileSettingsReachTheStandIns) {
  const std::string info = support::writeTemporaryFile(
      "info.json", R"({"FacebookAutoLogAppEventsEnabled": false, "trackingAuthorization": "authorized",
                       "customURLScheme": "korvane"})");
  const std::string scenario = support::writeTemporaryFile(
      "info.jsonl",
      "{\"becomeActive\": {}}\n{\"settle\": {}}\n"
      "{\"openURL\": {\"url\": \"korvane://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fb\"}}\n"
      "{\"openURL\": {\"url\": \"com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fc\"}}\n");
  auto result = support::runProcess({app, "--info", info, "--scenario", scenario, "--web-log", "/dev/null"});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput,
            "Facebook: check if autolog enabled: false\n"
            "Asking for ATT permissions (authorized)\n"
            "DynamicLinksPlugin.handleLink() - url: https://korvane.app/b\n");
}

TEST(KorvaneApp, VerboseTracesTheRoadOnStandardError) {
  const std::string scenario = support::writeTemporaryFile(
      "verbose.jsonl", "{\"openURL\": {\"url\": \"com.korvane.app://google/link?deep_link_id=x%3Ay\"}}\n");
  auto result = support::runProcess({app, "--verbose", "--scenario", scenario, "--web-log", "/dev/null"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* step :
       {"verbose: facebook: ad-measurement reporter: configure with app id",
        "verbose: facebook: open-URL hook com.korvane.app://", "verbose: bridge proxy: open URL",
        "verbose: notification center: post BridgeOpenURLNotification", "verbose: dynamic links: custom-scheme URL"}) {
    EXPECT_NE(result.standardError.find(step), std::string::npos) << step;
  }
}

TEST(KorvaneApp, UnusableFilesAndCommandLinesExitTwo) {
  const std::string notJSON = support::writeTemporaryFile("info-bad.json", "{nope");
  const std::string wrongKind = support::writeTemporaryFile("info-kind.json", R"({"associatedDomains": "x"})");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--scenario", "/nonexistent/s.jsonl"}, "korvane-app: cannot read the scenario /nonexistent/s.jsonl\n"},
      {{"--info", "/nonexistent/i.json"}, "korvane-app: cannot read the info file /nonexistent/i.json\n"},
      {{"--info", notJSON}, "korvane-app: the info file " + notJSON + " is not JSON\n"},
      {{"--info", wrongKind},
       "korvane-app: the info file " + wrongKind + ": \"associatedDomains\" must be a list of texts\n"},
      {{"--web-log", "/nonexistent/w.jsonl"}, "korvane-app: cannot write the web log /nonexistent/w.jsonl\n"},
      {{"--bogus"}, "korvane-app: unknown argument \"--bogus\"\nusage: korvane-app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {app};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = support::runProcess(argv);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError.rfind(c.message, 0), 0u) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
  }
}

TEST(KorvaneApp, HelpPrintsTheUsage) {
  auto result = support::runProcess({app, "--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput.rfind(
                "usage: korvane-app [--scenario FILE] [--web-log FILE] [--info FILE] [--verbose]\n", 0),
            0u);
}

}  // namespace
