// The whole program, run as a process on scenarios, as a newcomer runs it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace {

// Both come from macros set when the test is built, so the test reads no environment to find the
// program or the examples.
const std::string app = KORVANE_APP_PATH;
const std::filesystem::path examples = KORVANE_EXAMPLES_DIR;

// Each .jsonl file in the examples directory is one scenario. Its optional info file beside it and
// its expected .out and .web.jsonl files under expected/ are matched to it by stem.
TEST(KorvaneApp, ExampleScenariosPrintExactlyTheirExpectedOutput) {
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".jsonl") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    std::vector<std::string> argv = {app, "--scenario", entry.path().string()};
    // An info file is passed only when one with the scenario's stem exists.
    const auto info = examples / (name + ".info.json");
    if (std::filesystem::exists(info)) {
      argv.insert(argv.end(), {"--info", info.string()});
    }
    // The web log goes to a fresh temporary path for each scenario and is removed after the
    // comparison, so runs never see each other's logs.
    const std::string webLog = support::temporaryPath(name + ".web.jsonl");
    argv.insert(argv.end(), {"--web-log", webLog});

    auto result = support::runProcess(argv);
    // Standard error is printed on failure to show why the run did not exit 0.
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, support::readFile((examples / "expected" / (name + ".out")).string()));
    EXPECT_EQ(support::readFile(webLog), support::readFile((examples / "expected" / (name + ".web.jsonl")).string()));
    std::filesystem::remove(webLog);
    ++played;
  }
  // The floor on the count catches an examples directory that is empty or misnamed, where the loop
  // would otherwise pass having checked nothing.
  EXPECT_GE(played, 4);
}

// With no --scenario, the scenario comes from standard input, and with no --web-log, the web log
// goes to standard error. The percent-encoded deep link is printed decoded on standard output and
// sent as a deepLinkOpen event to the listener.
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
  // The test uses find rather than equality because standard error also carries other lines, such
  // as the diagnostics line, around the event.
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

// --verbose adds a "verbose: " line for each stage an opened URL passes, from the ad-measurement
// setup through the bridge proxy and the notification center to the custom-scheme handling. Only
// the presence of each line is checked, not their order.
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

// Nothing is played (launching writes a line on standard output) and no file is overwritten.
TEST(KorvaneApp, UnusableFilesAndCommandLinesExitTwo) {
  // Four info files that fail in different ways: not JSON, JSON followed by a NUL and more text, a
  // key with a value of the wrong kind, and a misspelt key.
  const std::string notJSON = support::writeTemporaryFile("info-bad.json", "{nope");
  const std::string withNUL = support::writeTemporaryFile("info-nul.json", std::string("{}\0{", 4));
  const std::string wrongKind = support::writeTemporaryFile("info-kind.json", R"({"associatedDomains": "x"})");
  const std::string misspelt = support::writeTemporaryFile("info-key.json", R"({"trackingAuthorisation": 3})");
  // These three files hold known content that every row checks afterwards, which shows that a
  // refused run writes to none of them.
  const std::string scenario = support::writeTemporaryFile("kept.jsonl", "{\"becomeActive\": {}}\n");
  const std::string info = support::writeTemporaryFile("kept.info.json", "{}");
  const std::string webLog = support::writeTemporaryFile("kept.web.jsonl", "earlier\n");
  const std::string directory = support::temporaryPath("directory");
  std::filesystem::create_directory(directory);
  const std::filesystem::path scenarioPath(scenario);
  // The same file spelt otherwise.
  const std::string scenarioAgain = (scenarioPath.parent_path() / "." / scenarioPath.filename()).string();
  // Feeds the scenario as standard input, for the row where only --web-log names that file.
  support::ProcessOptions scenarioOnStandardInput;
  scenarioOnStandardInput.standardInputPath = scenario;
  support::ProcessOptions standardInputClosed;
  // Starts the program with descriptor 0 closed, so reading the scenario from standard input
  // fails.
  standardInputClosed.closed = {0};

  // options defaults to nothing special, so most rows give only arguments and the expected start
  // of standard error.
  struct Case {
    std::vector<std::string> args;
    std::string message;
    support::ProcessOptions options = {};
  };
  // Status 2 covers files that cannot be opened, read or parsed, unknown arguments, directories, a
  // closed standard input, and a web log that names the same file as the scenario or info. That
  // sameness holds even for a path spelt differently or a scenario arriving on standard input. The
  // misspelt key's report suggests the nearest known key.
  const std::vector<Case> cases = {
      {{"--scenario", "/nonexistent/s.jsonl"}, "korvane-app: /nonexistent/s.jsonl: No such file or directory\n"},
      {{"--info", "/nonexistent/i.json"}, "korvane-app: /nonexistent/i.json: No such file or directory\n"},
      {{"--info", notJSON}, "korvane-app: " + notJSON + ": the info file is not JSON\n"},
      {{"--info", withNUL}, "korvane-app: " + withNUL + ": the info file is not JSON\n"},
      {{"--info", wrongKind}, "korvane-app: " + wrongKind + ": \"associatedDomains\" must be a list of texts\n"},
      {{"--info", misspelt, "--web-log", webLog},
       "korvane-app: " + misspelt +
           ": unknown key \"trackingAuthorisation\" (did you mean \"trackingAuthorization\"?)\n"},
      {{"--web-log", "/nonexistent/w.jsonl"}, "korvane-app: /nonexistent/w.jsonl: No such file or directory\n"},
      {{"--bogus"}, "korvane-app: unknown argument \"--bogus\"\nusage: korvane-app"},
      {{"--scenario", scenario, "--web-log", scenario},
       "korvane-app: --web-log and --scenario name the same file: " + scenario + "\n"},
      {{"--scenario", scenario, "--web-log", scenarioAgain},
       "korvane-app: --web-log and --scenario name the same file: " + scenarioAgain + "\n"},
      {{"--web-log", scenario},
       "korvane-app: --web-log and the scenario on standard input name the same file: " + scenario + "\n",
       scenarioOnStandardInput},
      {{"--scenario", scenario, "--info", info, "--web-log", info},
       "korvane-app: --web-log and --info name the same file: " + info + "\n"},
      {{"--scenario", directory, "--web-log", webLog}, "korvane-app: " + directory + ": Is a directory\n"},
      {{"--info", directory, "--web-log", webLog}, "korvane-app: " + directory + ": Is a directory\n"},
      {{"--scenario", "/proc/self/mem", "--web-log", webLog}, "korvane-app: /proc/self/mem: Input/output error\n"},
      {{"--web-log", webLog}, "korvane-app: standard input: Bad file descriptor\n", standardInputClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {app};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = support::runProcess(argv, c.options);
    EXPECT_EQ(result.exitCode, 2);
    // rfind at 0 checks that standard error starts with the message, leaving room after it for
    // text such as the usage lines.
    EXPECT_EQ(result.standardError.rfind(c.message, 0), 0u) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    // The web log file's "earlier" content survives even in rows that name it, so no refused row
    // truncates it or appends to it.
    EXPECT_EQ(support::readFile(scenario), "{\"becomeActive\": {}}\n");
    EXPECT_EQ(support::readFile(info), "{}");
    EXPECT_EQ(support::readFile(webLog), "earlier\n");
  }
  for (const auto& path : {notJSON, withNUL, wrongKind, misspelt, scenario, info, webLog, directory}) {
    std::filesystem::remove(path);
  }
}

// Every line on standard error is whole, whichever thread wrote it: the web log's answers on
// the worker, the verbose trace and the stand-ins' reports on the main thread.
TEST(KorvaneApp, EveryLineOnStandardErrorIsWhole) {
  // 3000 calls give the worker's answers and the main thread's verbose lines many chances to
  // interleave on standard error; a torn line would fail the checks below.
  constexpr int calls = 3000;
  std::string text = "{\"launch\": {}}\n";
  for (int i = 0; i < calls; ++i) {
    text += R"({"call": {"plugin": "DynamicLinksPlugin", "method": "createDynamicShortLink", "options": {"uri": )"
            R"("https://korvane.app/projects/)" +
            std::to_string(i) + R"(", "domainUriPrefix": "https://korvane.page.link"}}})" + "\n";
  }
  text += "{\"jump\": {}}\n";
  const std::string scenario = support::writeTemporaryFile("many-calls.jsonl", text);
  // With no --web-log, the answers share standard error with the verbose trace and the reports.
  auto result = support::runProcess({app, "--verbose", "--scenario", scenario});
  EXPECT_EQ(result.exitCode, 1);  // the unknown step

  int resolved = 0;
  int reports = 0;
  std::istringstream lines(result.standardError);
  std::string line;
  // Every line must be one of four kinds: a JSON object from the web log, the one scenario report,
  // a verbose line or a diagnostics line. Anything else is a torn or mixed line.
  while (std::getline(lines, line)) {
    if (line.starts_with("{")) {
      // With exceptions turned off, parse answers a discarded value instead of throwing, and
      // is_object rejects that value.
      auto parsed = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(parsed.is_object()) << line;
      if (parsed.contains("resolve")) ++resolved;
    } else if (line.starts_with("scenario:")) {
      EXPECT_EQ(line, "scenario:" + std::to_string(calls + 2) + ": unknown step \"jump\"");
      ++reports;
    } else {
      ASSERT_TRUE(line.starts_with("verbose: ") || line.starts_with("dynamic links diagnostics: ")) << line;
    }
  }
  // Each call must be resolved exactly once.
  EXPECT_EQ(resolved, calls);
  EXPECT_EQ(reports, 1);
  std::filesystem::remove(scenario);
}

// Builds a listen step for deepLinkOpen followed by count openURL steps whose percent-encoded
// links decode to paths p/0 up to p/(count - 1).
std::string openedLinks(int count) {
  std::string text = "{\"listen\": {\"plugin\": \"DynamicLinksPlugin\", \"event\": \"deepLinkOpen\"}}\n";
  for (int i = 0; i < count; ++i) {
    text += "{\"openURL\": {\"url\": \"com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fp%2F" +
            std::to_string(i) + "\"}}\n";
  }
  return text;
}

// The web log line expected for link i: the deepLinkOpen event carrying the decoded URL of
// openedLinks' i-th step.
std::string deepLinkEvent(int i) {
  return R"({"event":{"plugin":"DynamicLinksPlugin","event":"deepLinkOpen","data":{"url":"https://korvane.app/p/)" +
         std::to_string(i) + "\"}}}\n";
}

std::string deepLinkEvents(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += deepLinkEvent(i);
  return text;
}

// Far more than a pipe holds, so that standard output is written to after its reader left.
TEST(KorvaneApp, StandardOutputClosedByItsReaderStopsNothing) {
  // 5000 links overflow a pipe, so most output lines are written after the reader has gone.
  constexpr int links = 5000;
  const std::string scenario = support::writeTemporaryFile("reader-leaves.jsonl", openedLinks(links));
  const std::string webLog = support::temporaryPath("reader-leaves.web.jsonl");
  support::ProcessOptions options;
  // The reader takes the first line and then closes its end.
  options.readerLeavesAfterFirstLine = true;
  auto result = support::runProcess({app, "--scenario", scenario, "--web-log", webLog}, options);
  // A departed reader is not an error: the exit stays 0, and the web log, being a file, still gets
  // all 5000 events.
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "Facebook: check if autolog enabled: true\n");
  EXPECT_EQ(support::readFile(webLog), deepLinkEvents(links));
  std::filesystem::remove(scenario);
  std::filesystem::remove(webLog);
}

TEST(KorvaneApp, AWebLogThatCannotBeWrittenIsReportedOnceAndExitsOne) {
  const std::string scenario = support::writeTemporaryFile("full.jsonl", openedLinks(3) + "{\"becomeActive\": {}}\n");
  // /dev/full opens but fails every write with no space left, so each event line is lost.
  auto result = support::runProcess({app, "--scenario", scenario, "--web-log", "/dev/full"});
  EXPECT_EQ(result.exitCode, 1);
  const std::string report = "web log: /dev/full: No space left on device\n";
  auto first = result.standardError.find(report);
  ASSERT_NE(first, std::string::npos) << result.standardError;
  // A second search starting past the first hit proves the report is written only once, however
  // many lines were lost.
  EXPECT_EQ(result.standardError.find(report, first + 1), std::string::npos) << result.standardError;
  // The scenario still ran to its end: the activation's answer came.
  EXPECT_NE(result.standardOutput.find("Asking for ATT permissions (default)\n"), std::string::npos);
  std::filesystem::remove(scenario);
}

// A stream that cannot be written loses lines: the run says so and does not end as a success,
// and the scenario still plays to its end.
TEST(KorvaneApp, AStreamThatCannotBeWrittenFailsTheRun) {
  const std::string scenario = support::writeTemporaryFile("full.jsonl", openedLinks(3) + "{\"becomeActive\": {}}\n");
  {
    SCOPED_TRACE("standard output");
    support::ProcessOptions options;
    // With standard output on /dev/full, the loss is reported once on standard error, and the web
    // log, which defaults to standard error here, still arrives whole.
    options.standardOutputPath = "/dev/full";
    auto result = support::runProcess({app, "--scenario", scenario}, options);
    EXPECT_EQ(result.exitCode, 1);
    const std::string report = "korvane-app: standard output: No space left on device\n";
    auto first = result.standardError.find(report);
    ASSERT_NE(first, std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find(report, first + 1), std::string::npos) << result.standardError;
    // The web log on standard error is whole.
    EXPECT_NE(result.standardError.find(deepLinkEvents(3)), std::string::npos) << result.standardError;
  }
  {
    SCOPED_TRACE("standard error");
    support::ProcessOptions options;
    // With standard error on /dev/full, no report can be seen, so status 1 and the complete
    // standard output show that the run carried on.
    options.standardErrorPath = "/dev/full";
    auto result = support::runProcess({app, "--scenario", scenario}, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput,
              "Facebook: check if autolog enabled: true\n"
              "DynamicLinksPlugin.handleLink() - url: https://korvane.app/p/0\n"
              "DynamicLinksPlugin.handleLink() - url: https://korvane.app/p/1\n"
              "DynamicLinksPlugin.handleLink() - url: https://korvane.app/p/2\n"
              "Asking for ATT permissions (default)\n");
  }
  std::filesystem::remove(scenario);
}

// Pipes left non-blocking, with a reader that comes late and far more than a pipe holds: the
// app waits for the reader instead of dropping lines, on both streams.
TEST(KorvaneApp, NonBlockingPipesWithALateReaderGetEveryLine) {
  constexpr int links = 20000;
  const std::string scenario = support::writeTemporaryFile("non-blocking.jsonl", openedLinks(links));
  support::ProcessOptions options;
  options.nonBlockingPipes = true;
  options.lateReaderMilliseconds = 500;
  // With 20000 links and a reader that arrives 500 ms late on non-blocking pipes, writes meet a
  // full pipe, yet every byte is required on both streams.
  auto result = support::runProcess({app, "--scenario", scenario}, options);
  // Only the start of standard error is printed on failure, since the whole of it runs to
  // megabytes.
  EXPECT_EQ(result.exitCode, 0) << result.standardError.substr(0, 2000);
  std::string expected = "Facebook: check if autolog enabled: true\n";
  for (int i = 0; i < links; ++i)
    expected += "DynamicLinksPlugin.handleLink() - url: https://korvane.app/p/" + std::to_string(i) + "\n";
  // EXPECT_TRUE with the sizes in the message is used instead of EXPECT_EQ so that a failure does
  // not print megabytes of text.
  EXPECT_TRUE(result.standardOutput == expected)
      << "standard output has " << result.standardOutput.size() << " bytes of " << expected.size();
  const std::string diagnostics =
      "dynamic links diagnostics: custom URL scheme \"com.korvane.app\"; associated domains: korvane.page.link\n";
  // Standard error holds exactly the diagnostics line and then every event in order, nothing else.
  EXPECT_TRUE(result.standardError == diagnostics + deepLinkEvents(links))
      << "standard error has " << result.standardError.size() << " bytes";
  std::filesystem::remove(scenario);
}

// Input past a limit is refused with a message that names it, and a scenario line past it is
// one bad line: the next one runs. The long texts are made here, not stored.
TEST(KorvaneApp, InputPastItsLimitIsRefusedByName) {
  // 16 << 20 is 16 MiB of 'a' alone, so with the JSON around it the line is past the limit.
  const std::string longLine = "{\"openURL\": {\"url\": \"https://korvane.app/" + std::string(16 << 20, 'a') + "\"}}\n";
  const std::string scenario = support::writeTemporaryFile("long-line.jsonl", longLine + "{\"becomeActive\": {}}\n");
  auto played = support::runProcess({app, "--scenario", scenario, "--web-log", "/dev/null"});
  EXPECT_EQ(played.exitCode, 1);
  // The long line is one bad line, and the becomeActive after it still writes its tracking line.
  EXPECT_NE(played.standardError.find("scenario:1: the line is longer than 16 MiB\n"), std::string::npos)
      << played.standardError;
  EXPECT_EQ(played.standardOutput,
            "Facebook: check if autolog enabled: true\n"
            "Asking for ATT permissions (default)\n");

  // The same size in an info file refuses the whole run with status 2 before anything is played,
  // so standard output stays empty.
  const std::string info =
      support::writeTemporaryFile("large.info.json", "{\"bundleIdentifier\": \"" + std::string(16 << 20, 'b') + "\"}");
  auto refused = support::runProcess({app, "--scenario", scenario, "--info", info, "--web-log", "/dev/null"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.standardError, "korvane-app: " + info + ": the info file is larger than 16 MiB\n");
  EXPECT_EQ(refused.standardOutput, "");
  std::filesystem::remove(scenario);
  std::filesystem::remove(info);
}

// A UTF-8 byte-order mark, as some editors write one, starts a scenario or an info file
// whatever follows it.
TEST(KorvaneApp, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string info = support::writeTemporaryFile("bom.info.json", bom + R"({"trackingAuthorization": "denied"})");
  // The mark is tried before a comment, before a blank line, and directly before the first step.
  for (const std::string& start : {std::string("# a comment\n"), std::string("\n"), std::string()}) {
    SCOPED_TRACE(::testing::PrintToString(start));
    const std::string scenario = support::writeTemporaryFile("bom.jsonl", bom + start + "{\"becomeActive\": {}}\n");
    auto result = support::runProcess({app, "--scenario", scenario, "--info", info, "--web-log", "/dev/null"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // The info file's "denied" answer showing in the output proves that the mark before the info
    // JSON was skipped too.
    EXPECT_EQ(result.standardOutput,
              "Facebook: check if autolog enabled: true\n"
              "Asking for ATT permissions (denied)\n");
    std::filesystem::remove(scenario);
  }
  std::filesystem::remove(info);
}

// Running out of memory, or of room for the platform's worker, ends the run with a message and
// status 1, never an abort, and what was written before stays written. The limits are address
// space, which the sanitizers' own shadow memory takes far more of: those builds skip this.
TEST(KorvaneApp, RunningOutOfResourcesEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's build needs more address space than the limits leave";
#endif
  struct Case {
    const char* name;
    std::string limitKB;
    std::string scenario;
    std::string report;
  };
  // ulimit -v counts kilobytes. About 12 MB leaves no room to start the worker's thread, while
  // about 40 MB lets the run start but not handle a 15 MiB URL line. Both rows still expect the
  // launch's first line on standard output.
  const std::vector<Case> cases = {
      {"a thread", "12000", "{\"becomeActive\": {}}\n", "korvane-app: cannot start a thread: "},
      {"memory", "40000",
       "{\"launch\": {}}\n{\"openURL\": {\"url\": \"https://korvane.app/" + std::string(15 << 20, 'a') + "\"}}\n",
       "korvane-app: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scenario = support::writeTemporaryFile("resources.jsonl", c.scenario);
    // The shell sets the limit and then execs the app in its own place, with $0 as the app path
    // and $@ as its arguments, so the limit applies to the app itself.
    auto result = support::runProcess(
        {"/bin/sh", "-c", "ulimit -v " + c.limitKB + " && exec \"$0\" \"$@\"", app, "--scenario", scenario});
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    EXPECT_NE(result.standardError.find(c.report), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardOutput, "Facebook: check if autolog enabled: true\n");
    std::filesystem::remove(scenario);
  }
}

// Standard input is a stream socket whose peer went away with data of ours unread: the read
// after what the peer sent fails.
TEST(KorvaneApp, AReadErrorAfterLinesHaveRunExitsTwo) {
  // ends[1] becomes the app's standard input and ends[0] plays the peer.
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // This byte travels to the peer's end, which never reads it, so the peer closes with data
  // unread.
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  const std::string text = openedLinks(1);
  // The app will read one listen step and one link, both played before the failing read.
  ASSERT_EQ(::write(ends[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(ends[0]);
  const std::string webLog = support::temporaryPath("read-error.web.jsonl");
  support::ProcessOptions options;
  options.standardInput = ends[1];
  auto result = support::runProcess({app, "--web-log", webLog}, options);
  ::close(ends[1]);
  // A read error gives status 2 even after lines have run, and what those lines wrote stays
  // written: the handled link on standard output and its event in the web log.
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.standardError,
            "dynamic links diagnostics: custom URL scheme \"com.korvane.app\"; associated domains: korvane.page.link\n"
            "korvane-app: standard input: Connection reset by peer\n");
  EXPECT_EQ(result.standardOutput,
            "Facebook: check if autolog enabled: true\n"
            "DynamicLinksPlugin.handleLink() - url: https://korvane.app/p/0\n");
  EXPECT_EQ(support::readFile(webLog), deepLinkEvent(0));
  std::filesystem::remove(webLog);
}

// Opened files never take the place of a standard stream the process started without.
TEST(KorvaneApp, AMissingStandardStreamIsNotTakenByTheWebLog) {
  const std::string scenario = support::writeTemporaryFile("closed.jsonl", openedLinks(3) + "{\"jump\": {}}\n");
  // Closing 1 or 2 at start leaves that descriptor free, and it is the lowest free descriptor,
  // which POSIX open would hand to the first file the app opens.
  for (int closed : {1, 2}) {
    SCOPED_TRACE(closed);
    const std::string webLog = support::temporaryPath("closed.web.jsonl");
    // The scenario on standard input: the web log is the first file the app opens.
    support::ProcessOptions options;
    options.standardInputPath = scenario;
    options.closed = {closed};
    auto result = support::runProcess({app, "--verbose", "--web-log", webLog}, options);
    EXPECT_EQ(result.exitCode, 1);
    // The web log file gets exactly the three events and none of the lines meant for the missing
    // stream.
    EXPECT_EQ(support::readFile(webLog), deepLinkEvents(3));
    std::filesystem::remove(webLog);
  }
  std::filesystem::remove(scenario);
}

// The web log on standard output's own file, by either name, is written through standard
// output: every line of both arrives whole and in order.
TEST(KorvaneApp, AWebLogOnStandardOutputsFileSharesItsLines) {
  const std::string scenario = support::writeTemporaryFile("shared.jsonl", openedLinks(200));
  // The expected text interleaves each handled-link line with its event, since both go through
  // standard output in order.
  std::string expected = "Facebook: check if autolog enabled: true\n";
  for (int i = 0; i < 200; ++i) {
    expected +=
        "DynamicLinksPlugin.handleLink() - url: https://korvane.app/p/" + std::to_string(i) + "\n" + deepLinkEvent(i);
  }
  support::ProcessOptions options;
  options.standardOutputPath = support::temporaryPath("shared.out");
  // /dev/stdout and the output file's own path both name standard output's file; each must give
  // the interleaved text, with no line overwritten.
  for (const std::string& name : {std::string("/dev/stdout"), options.standardOutputPath}) {
    SCOPED_TRACE(name);
    auto result = support::runProcess({app, "--scenario", scenario, "--web-log", name}, options);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, expected);
  }
  std::filesystem::remove(options.standardOutputPath);
  std::filesystem::remove(scenario);
}

TEST(KorvaneApp, HelpPrintsTheUsage) {
  // --help prints the usage on standard output and exits 0; rfind at 0 checks that the output
  // starts with the usage line.
  auto result = support::runProcess({app, "--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput.rfind(
                "usage: korvane-app [--scenario FILE] [--web-log FILE] [--info FILE] [--verbose]\n", 0),
            0u);
}

}  // namespace
