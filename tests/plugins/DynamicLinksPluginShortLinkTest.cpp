// DynamicLinksPlugin.createDynamicShortLink: the long URL line, the shortening request and
// how its completion answers the call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "tests/plugins/DynamicLinksPluginTest.h"
#include "tests/support/Doubles.h"

namespace plugin_tests {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// kLong is the long URL built from kOptions: the prefix, then "/?link=" and the uri
// percent-encoded. Later tests append the group parameters to it.
const std::string kLong = "https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fpage";
// Only uri and domainUriPrefix are given, with no parameter groups, so the long URL is exactly
// kLong with nothing appended.
const json kOptions = {{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link"}};

// Replaces the shortening service with a recording double. Each request is logged and its
// completion is kept, so a test can call that completion by hand with any outcome.
class DynamicLinksPluginShortLink : public DynamicLinksPluginTest {
 protected:
  // Fails the test unless the recording service holds exactly one completion, then returns the
  // first. When there is none, it returns a default-constructed completion rather than reading an
  // empty vector, so the caller's ASSERT_TRUE reports it.
  dynamiclinks::ShortenCompletion onlyCompletion() {
    auto completions = links.shortenCompletions();
    EXPECT_EQ(completions.size(), 1u);
    return completions.empty() ? dynamiclinks::ShortenCompletion() : completions.front();
  }

  // Records into the fixture's shared trace. As a member, it stays installed for the whole of each
  // test.
  support::RecordingDynamicLinks links{trace};
};

// The long URL line reaches standard output before the service is asked to shorten. The call stays
// unanswered, because only the completion answers it.
TEST_F(DynamicLinksPluginShortLink, TheLongURLIsWrittenBeforeTheShorteningIsRequested) {
  auto call = makeCall("createDynamicShortLink", kOptions);
  plugin->createDynamicShortLink(call);
  EXPECT_THAT(entries(), ElementsAre("out: The long URL is: " + kLong, "dynamicLinks.shorten " + kLong));
  EXPECT_FALSE(call->isAnswered());
  EXPECT_THAT(answers(), IsEmpty());
}

// Each group adds its own query parameters after link=. Here androidParameters.packageName "p"
// becomes apn=p and socialMeta.title "t" becomes st=t, in that order. The printed URL and the
// shortened URL are the same.
TEST_F(DynamicLinksPluginShortLink, TheShorteningRequestCarriesTheGroups) {
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", {{"uri", "https://example.com/page"},
                                                                     {"domainUriPrefix", "https://korvane.page.link"},
                                                                     {"androidParameters", {{"packageName", "p"}}},
                                                                     {"socialMeta", {{"title", "t"}}}}));
  EXPECT_THAT(entries(), ElementsAre("out: The long URL is: " + kLong + "&apn=p&st=t",
                                     "dynamicLinks.shorten " + kLong + "&apn=p&st=t"));
}

// One row of the outcome table: the three arguments given to the completion, and the exact trace
// lines it must leave.
struct ShortenCase {
  const char* name;
  std::optional<foundation::URL> shortURL;
  std::optional<std::vector<std::string>> warnings;
  std::optional<foundation::Error> error;
  std::vector<std::string> expected;
};

// An error outranks a short URL, warnings change nothing, and a completion with neither a URL nor
// an error still rejects, printing the error as nil.
TEST_F(DynamicLinksPluginShortLink, CompletionOutcomes) {
  const std::string shortText = "https://korvane.page.link/AbCdEfGhIjKlMnOpQ";
  // Only the description shows in the output, as Optional("Shortening failed"). The domain and the
  // code 400 appear nowhere.
  const foundation::Error failure(dynamiclinks::DynamicLinksErrorDomain, 400, "Shortening failed");
  // Every failure rejects with this same fixed message and no code, data or error, whatever the
  // completion's error said.
  const std::string rejection = "reject Unable to create link code=none data=null error=none";
  const std::vector<ShortenCase> cases = {
      {"a short URL and no error",
       url(shortText),
       std::nullopt,
       std::nullopt,
       {"out: The short URL is: " + shortText, "resolve " + json{{"value", shortText}}.dump()}},
      {"a short URL with warnings",
       url(shortText),
       std::vector<std::string>{"No iOS parameters", "No Android parameters"},
       std::nullopt,
       {"out: The short URL is: " + shortText, "resolve " + json{{"value", shortText}}.dump()}},
      {"a short URL with an error",
       url(shortText),
       std::nullopt,
       failure,
       {"out: createDynamicShortLink -> error: Optional(\"Shortening failed\")", rejection}},
      {"an error alone",
       std::nullopt,
       std::vector<std::string>{"No iOS parameters"},
       failure,
       {"out: createDynamicShortLink -> error: Optional(\"Shortening failed\")", rejection}},
      {"an error with a description to escape",
       std::nullopt,
       std::nullopt,
       foundation::Error("d", 1, "bad \"prefix\"\n\\here"),
       {"out: createDynamicShortLink -> error: Optional(\"bad \\\"prefix\\\"\\n\\\\here\")", rejection}},
      {"neither", std::nullopt, std::nullopt, std::nullopt, {"out: createDynamicShortLink -> error: nil", rejection}},
      {"neither, with warnings",
       std::nullopt,
       std::vector<std::string>{"No iOS parameters"},
       std::nullopt,
       {"out: createDynamicShortLink -> error: nil", rejection}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's completion, so onlyCompletion sees only the one made by this
    // case's request.
    links.dropCompletions();
    auto call = makeCall("createDynamicShortLink", kOptions);
    plugin->createDynamicShortLink(call);
    auto completion = onlyCompletion();
    ASSERT_TRUE(completion);
    // Cleared after the request, so the expected lines hold only what the completion writes. The
    // long URL line was already traced on the line above.
    trace.clear();
    // answers() is not cleared between cases, so the check counts from here: each completion must
    // add exactly one answer.
    std::size_t answeredBefore = answers().size();
    completion(c.shortURL, c.warnings, c.error);
    EXPECT_EQ(entries(), c.expected);
    EXPECT_EQ(answers().size(), answeredBefore + 1);
    EXPECT_TRUE(call->isAnswered());
  }
}

// Inspects the CallRejection value instead of its trace line. Even with both a short URL and an
// error passed in, the rejection carries only the fixed message, and its code, error and data are
// empty or null.
TEST_F(DynamicLinksPluginShortLink, ARejectionCarriesOnlyItsMessage) {
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
  onlyCompletion()(url("https://korvane.page.link/x"), std::nullopt, foundation::Error("d", 1, "boom"));
  auto all = answers();
  ASSERT_EQ(all.size(), 1u);
  const auto* rejection = std::get_if<bridge::CallRejection>(&all[0].answer);
  ASSERT_NE(rejection, nullptr);
  EXPECT_EQ(rejection->message, "Unable to create link");
  EXPECT_FALSE(rejection->code.has_value());
  EXPECT_FALSE(rejection->error.has_value());
  EXPECT_TRUE(rejection->data.is_null());
}

// output.text() holds only standard output, without the "out: " prefix, one newline-terminated
// line per print. The long URL line stays ahead of the error line.
TEST_F(DynamicLinksPluginShortLink, AFailedShorteningLeavesTheLongURLLineThenTheErrorLine) {
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
  onlyCompletion()(std::nullopt, std::nullopt, foundation::Error("d", 1, "boom"));
  EXPECT_EQ(output.text(), "The long URL is: " + kLong + "\ncreateDynamicShortLink -> error: Optional(\"boom\")\n");
}

// Warnings passed alongside a short URL appear in no trace line, neither printed nor in the
// answer.
TEST_F(DynamicLinksPluginShortLink, WarningsAreNeverShown) {
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
  onlyCompletion()(url("https://korvane.page.link/x"), std::vector<std::string>{"WARNING-TEXT"}, std::nullopt);
  for (const auto& entry : entries()) EXPECT_EQ(entry.find("WARNING-TEXT"), std::string::npos) << entry;
}

// The completion holds the call strongly but not the plugin. After the fixture lets go of the
// plugin, the plugin is gone, yet the completion still prints and resolves the call. The call
// expires only once the service drops the completion.
TEST_F(DynamicLinksPluginShortLink, TheCompletionHoldsTheCallButNotThePlugin) {
  std::weak_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> weakPlugin = plugin;
  std::weak_ptr<bridge::PluginCall> weakCall;
  {
    auto call = makeCall("createDynamicShortLink", kOptions);
    weakCall = call;
    plugin->createDynamicShortLink(call);
  }
  plugin.reset();
  EXPECT_TRUE(weakPlugin.expired());
  EXPECT_FALSE(weakCall.expired());
  trace.clear();

  onlyCompletion()(url("https://korvane.page.link/x"), std::nullopt, std::nullopt);
  EXPECT_THAT(entries(), ElementsAre("out: The short URL is: https://korvane.page.link/x",
                                     "resolve {\"value\":\"https://korvane.page.link/x\"}"));
  EXPECT_FALSE(weakCall.expired());  // the service still keeps the completion
  links.dropCompletions();
  EXPECT_TRUE(weakCall.expired());
}

// Labels "0", "1" and "2" prefix each answer line. Completing in the order 2, 0, 1 shows that each
// completion answers its own call and prints before answering.
TEST_F(DynamicLinksPluginShortLink, SeveralShortLinksUnderWayAreEachAnsweredOnTheirOwnCall) {
  for (int i = 0; i < 3; ++i) {
    plugin->createDynamicShortLink(makeCall(
        "createDynamicShortLink",
        {{"uri", "https://example.com/" + std::to_string(i)}, {"domainUriPrefix", "https://korvane.page.link"}},
        std::to_string(i)));
  }
  auto completions = links.shortenCompletions();
  ASSERT_EQ(completions.size(), 3u);
  trace.clear();
  completions[2](url("https://korvane.page.link/two"), std::nullopt, std::nullopt);
  completions[0](std::nullopt, std::nullopt, foundation::Error("d", 1, "zero failed"));
  completions[1](url("https://korvane.page.link/one"), std::nullopt, std::nullopt);
  EXPECT_THAT(entries(), ElementsAre("out: The short URL is: https://korvane.page.link/two",
                                     "2 resolve {\"value\":\"https://korvane.page.link/two\"}",
                                     "out: createDynamicShortLink -> error: Optional(\"zero failed\")",
                                     "0 reject Unable to create link code=none data=null error=none",
                                     "out: The short URL is: https://korvane.page.link/one",
                                     "1 resolve {\"value\":\"https://korvane.page.link/one\"}"));
}

// The completion is not moved to another thread: both the print and the answer are recorded on the
// thread that runs it.
TEST_F(DynamicLinksPluginShortLink, ACompletionOnAnotherThreadAnswersOnThatThread) {
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
  auto completion = onlyCompletion();
  trace.clear();
  // Written inside the thread and read only after join(), which orders the two accesses.
  std::thread::id other;
  std::thread thread([&] {
    other = std::this_thread::get_id();
    completion(url("https://korvane.page.link/x"), std::nullopt, std::nullopt);
  });
  thread.join();
  EXPECT_THAT(entries(), ElementsAre("out: The short URL is: https://korvane.page.link/x",
                                     "resolve {\"value\":\"https://korvane.page.link/x\"}"));
  EXPECT_THAT(trace.threads(), ElementsAre(other, other));
}

// With the embedded service, which answers on the platform's worker.
using DynamicLinksPluginShortLinkEmbedded = DynamicLinksPluginTest;

// Without a double, the embedded service runs and answers on the platform worker, so waitUntilIdle
// must finish before any check. A prefix whose host is not associated gives the usual rejection,
// with the host named in the printed error.
TEST_F(DynamicLinksPluginShortLinkEmbedded, ADomainThatIsNotAssociatedIsRejected) {
  plugin->createDynamicShortLink(makeCall(
      "createDynamicShortLink", {{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://example.com"}}));
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(),
              ElementsAre("out: The long URL is: https://example.com/?link=https%3A%2F%2Fexample.com%2Fpage",
                          "out: createDynamicShortLink -> error: Optional(\"Domain example.com is not an associated "
                          "domain\")",
                          "reject Unable to create link code=none data=null error=none"));
}

// The long URL line keeps the prefix percent-encoded. The error description names the decoded host
// instead: the newline from %0A appears as an escaped \n, and the byte that does not decode
// appears replaced.
TEST_F(DynamicLinksPluginShortLinkEmbedded, AHostThatDecodesToUnsafeBytesIsShownReplacedAndEscaped) {
  plugin->createDynamicShortLink(
      makeCall("createDynamicShortLink",
               {{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://%FF%0Aevil.example"}}));
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_EQ(output.text(),
            "The long URL is: https://%FF%0Aevil.example/?link=https%3A%2F%2Fexample.com%2Fpage\n"
            "createDynamicShortLink -> error: Optional(\"Domain \xEF\xBF\xBD\\nevil.example is not an associated "
            "domain\")\n");
  // Only the last entry is checked: the rejection comes after both printed lines.
  EXPECT_EQ(trace.entries().back(), "reject Unable to create link code=none data=null error=none");
}

// In verbose mode, one trace line shows the components, one the long URL (once), and one the
// shorten result. The short code differs per run, so only its prefix is compared. In quiet mode,
// nothing is traced.
TEST_F(DynamicLinksPluginShortLinkEmbedded, VerboseTraceReadsTheLongURLOnce) {
  const std::vector<std::string> traced = {
      "verbose: dynamic links: components for https://example.com/page on https://korvane.page.link",
      "verbose: dynamic links: long URL " + kLong,
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "verbose" : "quiet");
    auto lines = verboseLines(on, [&] {
      plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
      foundation::WorkQueue::platform().waitUntilIdle();
    });
    if (!on) {
      EXPECT_THAT(lines, IsEmpty());
      continue;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), traced);
    // rfind with position 0 matches only at the start, which makes it a prefix test.
    EXPECT_EQ(lines[2].rfind("verbose: dynamic links: shorten " + kLong + ": https://korvane.page.link/", 0), 0u)
        << lines[2];
  }
}

// Round trip: a default app, then load() to register the handlers, then a listener. The short link
// must be the prefix plus 17 letters or digits. Posting it as a universal link leads back to the
// original uri and fires deepLinkOpen.
TEST_F(DynamicLinksPluginShortLinkEmbedded, AnAssociatedDomainGivesAShortLinkThatResolvesBackToTheLink) {
  support::RecordingFirebase firebase(trace, true);
  plugin->load();
  plugin->addEventListener("deepLinkOpen");
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
  foundation::WorkQueue::platform().waitUntilIdle();
  auto all = answers();
  ASSERT_EQ(all.size(), 1u);
  const auto* data = std::get_if<json>(&all[0].answer);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE((*data)["value"].is_string());
  const std::string shortText = (*data)["value"];
  EXPECT_TRUE(std::regex_match(shortText, std::regex("https://korvane\\.page\\.link/[A-Za-z0-9]{17}"))) << shortText;

  trace.clear();
  universalLink(shortText);
  foundation::WorkQueue::platform().waitUntilIdle();
  EXPECT_THAT(entries(), ElementsAre("out: DynamicLinksPlugin.handleLink() - url: https://example.com/page",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/page\"}"));
}

// trace.threads() runs parallel to entries(). The long URL line comes from the test thread; the
// short URL line and the answer both come from one other thread.
TEST_F(DynamicLinksPluginShortLinkEmbedded, TheShortURLLineAndTheAnswerComeFromTheWorker) {
  plugin->createDynamicShortLink(makeCall("createDynamicShortLink", kOptions));
  foundation::WorkQueue::platform().waitUntilIdle();
  auto all = entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], "out: The long URL is: " + kLong);
  EXPECT_EQ(all[1].rfind("out: The short URL is: https://korvane.page.link/", 0), 0u) << all[1];
  EXPECT_EQ(all[2].rfind("resolve {\"value\":\"https://korvane.page.link/", 0), 0u) << all[2];
  auto threads = trace.threads();
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  EXPECT_NE(threads[1], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[2]);
}

}  // namespace
}  // namespace plugin_tests
