/*
 * Tests EmbeddedDynamicLinks, the service that reads custom-scheme URLs, takes or refuses
 * universal links, shortens DynamicLinkComponents into short links it can later resolve, and
 * writes a diagnostics line. Its custom scheme and associated domains come from the process-wide
 * main bundle, which each test resets to an empty object so the service's defaults apply.
 * Completions run later on a worker of the platform work queue. The helpers therefore record what
 * a completion saw into shared state and wait with settle() until the queue is idle before reading
 * it. Several tests also check that a completion is released once it has run, or at once when a
 * link is refused.
 */
#include "platform/dynamic-links/DynamicLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/WorkQueue.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestURL.h"
#include "tests/support/Trace.h"

namespace {

using dynamiclinks::DynamicLink;
using dynamiclinks::DynamicLinkComponents;
using dynamiclinks::EmbeddedDynamicLinks;
using foundation::URL;
using nlohmann::json;
using support::Trace;
using support::url;

// Turns a resolved link into a comparable string for three outcomes: no link, a link whose url()
// is empty, or the link's absolute URL.
std::string describe(const std::shared_ptr<DynamicLink>& link) {
  if (!link) return "no dynamic link";
  return link->url() ? "link to " + std::string(link->url()->absoluteString()) : "link without URL";
}

// Blocks until the platform work queue is idle, so every completion queued so far has run.
void settle() { foundation::WorkQueue::platform().waitUntilIdle(); }

// A service of the test's own on the bundle's defaults; the bundle is process-wide, so each
// test leaves it as it found it.
class DynamicLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { foundation::Bundle::main().set(json::object()); }
  // settle first, so no work from this test is still on the queue when the bundle is reset for the
  // next one.
  void TearDown() override {
    settle();
    foundation::Bundle::main().set(json::object());
  }

  // What a completion saw, read once the worker has settled.
  struct Resolution {
    // calls exposes a missing or doubled completion, and thread records where the completion ran.
    int calls = 0;
    std::string link;
    std::optional<foundation::Error> error;
    std::thread::id thread;
  };

  // Resolves `text` as a universal link: whether it was taken, and what the completion saw.
  std::pair<bool, Resolution> resolve(const std::string& text) {
    // The completion co-owns seen, so the state outlives this call however late the worker runs,
    // and the copy taken after settle() is complete.
    auto seen = std::make_shared<Resolution>();
    // taken is the synchronous answer; the completion itself runs later on the worker.
    bool taken = service.handleUniversalLinkCompletion(
        url(text), [seen](const std::shared_ptr<DynamicLink>& link, const std::optional<foundation::Error>& error) {
          ++seen->calls;
          seen->link = describe(link);
          seen->error = error;
          seen->thread = std::this_thread::get_id();
        });
    settle();
    return {taken, *seen};
  }

  struct Shortening {
    int calls = 0;
    std::optional<URL> shortURL;
    std::optional<std::vector<std::string>> warnings;
    std::optional<foundation::Error> error;
    std::thread::id thread;
  };

  Shortening shorten(const DynamicLinkComponents& components) {
    // Same pattern as resolve: the completion moves its arguments into shared state and settle()
    // waits for it.
    auto seen = std::make_shared<Shortening>();
    service.shortenLink(components,
                        [seen](std::optional<URL> shortURL, std::optional<std::vector<std::string>> warnings,
                               std::optional<foundation::Error> error) {
                          ++seen->calls;
                          seen->shortURL = std::move(shortURL);
                          seen->warnings = std::move(warnings);
                          seen->error = std::move(error);
                          seen->thread = std::this_thread::get_id();
                        });
    settle();
    return *seen;
  }

  static std::shared_ptr<DynamicLinkComponents> components(const std::string& link, const std::string& prefix) {
    auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url(link), prefix);
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void;
    // callers check the result again.
    EXPECT_NE(made, nullptr) << prefix;
    return made;
  }

  // A fresh service per test; the bundle it reads is the shared one reset in SetUp.
  EmbeddedDynamicLinks service;
};

// --- custom-scheme URLs ---

TEST_F(DynamicLinksTest, CustomSchemeURLs) {
  struct Case {
    const char* url;
    const char* expected;
  };
  // A dynamic link needs the bundle's scheme (case ignored), host google, path /link or /link/,
  // and a query with at least one name=value pair. deep_link_id is percent-decoded once and must
  // parse as a URL reference, else the link has no URL. An empty query or a lone name gives no
  // link.
  const std::vector<Case> cases = {
      {"com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1",
       "link to https://example.com/a?b=1"},
      {"com.korvane.app://google/link/?deep_link_id=https%3A%2F%2Fexample.com%2Fa", "link to https://example.com/a"},
      {"com.korvane.app://google/link?deep_link_id=https://example.com/plain", "link to https://example.com/plain"},
      {"COM.Korvane.APP://google/link?deep_link_id=https%3A%2F%2Fexample.com", "link to https://example.com"},
      // '+' is no blank here.
      {"com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fexample.com%2Fp%3Fq%3D1+2",
       "link to https://example.com/p?q=1+2"},
      {"com.korvane.app://google/link?utm_source=x&deep_link_id=https%3A%2F%2Fexample.com%2Fsecond",
       "link to https://example.com/second"},
      // A relative reference is a URL reference too.
      {"com.korvane.app://google/link?deep_link_id=%2Fpath%2Fonly", "link to /path/only"},
      // A pair is there, but no usable deep link.
      {"com.korvane.app://google/link?other=1", "link without URL"},
      {"com.korvane.app://google/link?deep_link_id=a%20b", "link without URL"},
      {"com.korvane.app://google/link?deep_link_id=%25zz", "link without URL"},
      // No dynamic link at all.
      {"com.korvane.app://google/link", "no dynamic link"},
      {"com.korvane.app://google/link?", "no dynamic link"},
      {"com.korvane.app://google/link?flag", "no dynamic link"},
      {"com.korvane.app://google/link?#top", "no dynamic link"},
      {"com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fexample.com%2Fa#top", "link to https://example.com/a"},
      {"com.korvane.app://google/links?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"com.korvane.app://google/link/more?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"com.korvane.app://google/?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"com.korvane.app://google?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"com.korvane.app://example/link?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"com.korvane.app:/link?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"com.korvane.ap://google/link?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"https://google/link?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"https://korvane.page.link/?link=https%3A%2F%2Fexample.com", "no dynamic link"},
      {"/link?deep_link_id=https%3A%2F%2Fexample.com", "no dynamic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(describe(service.dynamicLinkFromCustomSchemeURL(url(c.url))), c.expected);
  }
}

TEST_F(DynamicLinksTest, CustomSchemeHostIsComparedWithoutCaseOnceDecoded) {
  struct Case {
    const char* host;
    bool isLink;
  };
  // The host is percent-decoded before the case-free compare, so "goo%47le" matches. Decoding
  // happens once only: "%2567" becomes "%67" and fails, and a decoded NUL byte makes the host
  // differ.
  const std::vector<Case> cases = {
      {"google", true},
      {"GOOGLE", true},
      {"Google", true},
      {"gOoGlE", true},
      {"goo%67le", true},
      {"goo%47le", true},
      {"%47%4F%4f%67%6c%65", true},
      {"gooogle", false},
      {"googl", false},
      {"google.com", false},
      {"goo%67", false},
      {"goo%2567le", false},
      {"goo%67le%00", false},
      {"xgoogle", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string text = std::string("com.korvane.app://") + c.host + "/link?deep_link_id=https%3A%2F%2Fexample.com";
    EXPECT_EQ(describe(service.dynamicLinkFromCustomSchemeURL(url(text))),
              c.isLink ? "link to https://example.com" : "no dynamic link");
  }
}

TEST_F(DynamicLinksTest, CustomSchemeIsTheBundles) {
  const std::string deepLink = "://google/link?deep_link_id=https%3A%2F%2Fexample.com";

  // Without customURLScheme the bundle identifier is the scheme, so the default one stops
  // matching.
  foundation::Bundle::main().set({{"bundleIdentifier", "org.example.app"}});
  EXPECT_EQ(describe(service.dynamicLinkFromCustomSchemeURL(url("org.example.app" + deepLink))),
            "link to https://example.com");
  EXPECT_EQ(describe(service.dynamicLinkFromCustomSchemeURL(url("com.korvane.app" + deepLink))), "no dynamic link");

  // A customURLScheme takes precedence over the identifier and is also compared without case.
  foundation::Bundle::main().set({{"bundleIdentifier", "org.example.app"}, {"customURLScheme", "korvane"}});
  EXPECT_EQ(describe(service.dynamicLinkFromCustomSchemeURL(url("Korvane" + deepLink))), "link to https://example.com");
  EXPECT_EQ(describe(service.dynamicLinkFromCustomSchemeURL(url("org.example.app" + deepLink))), "no dynamic link");
}

// --- universal links ---

TEST_F(DynamicLinksTest, UniversalLinksThatAreTaken) {
  struct Case {
    const char* url;
    const char* link;
  };
  // Links on the default domain are taken over http or https in any case, from any path, with a
  // link pair anywhere in the query; a link value that is no URL still gives a link without URL.
  const std::vector<Case> cases = {
      {"https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa", "link to https://example.com/a"},
      {"https://korvane.page.link?link=https%3A%2F%2Fexample.com%2Fa", "link to https://example.com/a"},
      {"http://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa", "link to https://example.com/a"},
      {"HTTPS://KORVANE.Page.Link/?link=https%3A%2F%2Fexample.com%2Fa", "link to https://example.com/a"},
      {"https://korvane.page.link/?apn=x&link=https%3A%2F%2Fexample.com%2Fa%3Fq%3D1+2",
       "link to https://example.com/a?q=1+2"},
      {"https://korvane.page.link/anything?link=https%3A%2F%2Fexample.com%2Fb", "link to https://example.com/b"},
      {"https://korvane.page.link/?link=a%20b", "link without URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto [taken, seen] = resolve(c.url);
    EXPECT_TRUE(taken);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.link, c.link);
    // Each taken link is answered exactly once, with no error.
    EXPECT_FALSE(seen.error.has_value());
  }
}

TEST_F(DynamicLinksTest, UniversalLinkWithAnUnknownPathIsNotFound) {
  // Any path on the domain with no link pair is taken but answered with a not-found error, whether
  // other pairs or an empty query are present or not.
  for (const char* text : {"https://korvane.page.link/abcdefghijklmnopq", "https://korvane.page.link/a/b/",
                           "http://korvane.page.link/x?utm_source=y", "https://korvane.page.link/abc?#top"}) {
    SCOPED_TRACE(text);
    auto [taken, seen] = resolve(text);
    EXPECT_TRUE(taken);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.link, "no dynamic link");
    ASSERT_TRUE(seen.error.has_value());
    EXPECT_EQ(seen.error->localizedDescription(), "Dynamic link not found");
    // The error carries the service's own error domain, not just a message.
    EXPECT_EQ(seen.error->domain(), dynamiclinks::DynamicLinksErrorDomain);
  }
}

TEST_F(DynamicLinksTest, RefusedUniversalLinkLetsTheCompletionGoAtOnceUncalled) {
  // The domain root without a link pair, a "link" with no "=", hosts that are not associated or
  // only start with the domain name, other schemes, the custom-scheme form and relative references
  // are all refused.
  const std::vector<std::string> refused = {
      "https://korvane.page.link/",
      "https://korvane.page.link",
      "https://korvane.page.link/?utm_source=x",
      "https://korvane.page.link/?link",
      "https://korvane.page.link/?#top",
      "https://example.com/abc",
      "https://example.com/?link=https%3A%2F%2Fexample.com",
      "https://korvane.page.link.example.com/abc",
      "ftp://korvane.page.link/abc",
      "com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fexample.com",
      "/abc?link=https%3A%2F%2Fexample.com",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    // held is moved into the completion; once the service lets the completion go, the only owner
    // is gone and watch expires.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto called = std::make_shared<std::atomic<int>>(0);
    bool taken = service.handleUniversalLinkCompletion(
        url(text), [held = std::move(held), called](const std::shared_ptr<DynamicLink>&,
                                                    const std::optional<foundation::Error>&) { ++*called; });
    EXPECT_FALSE(taken);
    // Checked before settle(): a refused link releases the completion at once instead of queuing
    // it.
    EXPECT_TRUE(watch.expired());
    settle();
    // Even after the queue drains, the refused completion was never called.
    EXPECT_EQ(called->load(), 0);
  }
}

TEST_F(DynamicLinksTest, TakenUniversalLinkIsAnsweredLaterOnAWorkerAndThenLetGo) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  Trace trace;
  bool taken = service.handleUniversalLinkCompletion(
      url("https://korvane.page.link/?link=https%3A%2F%2Fexample.com"),
      [held = std::move(held), &trace](const std::shared_ptr<DynamicLink>& link,
                                       const std::optional<foundation::Error>&) { trace.add(describe(link)); });
  EXPECT_TRUE(taken);
  settle();
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"link to https://example.com"}));
  // Trace records the thread of each entry; the answer came from a thread other than the test's.
  EXPECT_NE(trace.threads().at(0), std::this_thread::get_id());
  // After its one call the worker has released the completion, and held with it.
  EXPECT_TRUE(watch.expired());
}

TEST_F(DynamicLinksTest, AssociatedDomainsAreTheBundles) {
  // Listed domains replace the default, so korvane.page.link is no longer taken; host matching
  // ignores case.
  foundation::Bundle::main().set({{"associatedDomains", json::array({"links.example.org", "go.example.net"})}});
  EXPECT_FALSE(resolve("https://korvane.page.link/?link=https%3A%2F%2Fexample.com").first);
  auto [taken, seen] = resolve("https://GO.example.net/?link=https%3A%2F%2Fexample.com");
  EXPECT_TRUE(taken);
  EXPECT_EQ(seen.link, "link to https://example.com");
  // An unknown path on an associated domain is still taken, then answered with not found.
  EXPECT_TRUE(resolve("https://links.example.org/abc").first);
}

// --- shortening ---

TEST_F(DynamicLinksTest, ShorteningOnADomainThatIsNotAssociatedFails) {
  // other.example is not associated, so shortening fails; the error names the host only, without
  // the path.
  auto made = components("https://example.com/a", "https://other.example/app");
  ASSERT_NE(made, nullptr);
  Shortening seen = shorten(*made);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(seen.shortURL.has_value());
  ASSERT_TRUE(seen.error.has_value());
  EXPECT_EQ(seen.error->localizedDescription(), "Domain other.example is not an associated domain");
  // A failure is also answered on the worker, not on the calling thread.
  EXPECT_NE(seen.thread, std::this_thread::get_id());
}

TEST_F(DynamicLinksTest, ShortURLIsThePrefixAndASeventeenCharacterSuffix) {
  struct Case {
    const char* prefix;
    const char* pattern;
  };
  // The short URL is the prefix as written, case kept, then exactly one slash and 17 letters or
  // digits.
  const std::vector<Case> cases = {
      {"https://korvane.page.link", R"(https://korvane\.page\.link/[A-Za-z0-9]{17})"},
      {"https://korvane.page.link/", R"(https://korvane\.page\.link/[A-Za-z0-9]{17})"},
      {"https://Korvane.Page.Link/app", R"(https://Korvane\.Page\.Link/app/[A-Za-z0-9]{17})"},
      {"HTTPS://korvane.page.link/app/", R"(HTTPS://korvane\.page\.link/app/[A-Za-z0-9]{17})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    auto made = components("https://example.com/a", c.prefix);
    ASSERT_NE(made, nullptr);
    Shortening seen = shorten(*made);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.error.has_value());
    ASSERT_TRUE(seen.shortURL.has_value());
    EXPECT_TRUE(std::regex_match(std::string(seen.shortURL->absoluteString()), std::regex(c.pattern)))
        << seen.shortURL->absoluteString();
    EXPECT_NE(seen.thread, std::this_thread::get_id());
  }
}

TEST_F(DynamicLinksTest, ShortLinkResolvesToTheOriginalLink) {
  auto first = components("https://example.com/first?x=1", "https://korvane.page.link");
  auto second = components("https://example.com/second", "https://korvane.page.link/app");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Shortening a = shorten(*first);
  Shortening b = shorten(*second);
  ASSERT_TRUE(a.shortURL.has_value());
  ASSERT_TRUE(b.shortURL.has_value());
  // Two shortenings give different short URLs, and each resolves back as a universal link with its
  // query intact.
  EXPECT_NE(a.shortURL, b.shortURL);

  auto [takenA, seenA] = resolve(std::string(a.shortURL->absoluteString()));
  auto [takenB, seenB] = resolve(std::string(b.shortURL->absoluteString()));
  EXPECT_TRUE(takenA);
  EXPECT_TRUE(takenB);
  EXPECT_EQ(seenA.link, "link to https://example.com/first?x=1");
  EXPECT_EQ(seenB.link, "link to https://example.com/second");
  EXPECT_FALSE(seenA.error.has_value());
  EXPECT_NE(seenA.thread, std::this_thread::get_id());
}

TEST_F(DynamicLinksTest, EveryShortLinkKeepsASuffixOfItsOwn) {
  // 300 shortenings give the uniqueness check many suffixes to compare.
  constexpr int kLinks = 300;
  std::vector<std::string> suffixes;
  for (int i = 0; i < kLinks; ++i) {
    auto made = components("https://example.com/" + std::to_string(i), "https://korvane.page.link/");
    ASSERT_NE(made, nullptr);
    Shortening seen = shorten(*made);
    ASSERT_TRUE(seen.shortURL.has_value());
    std::string text(seen.shortURL->absoluteString());
    // The suffix is what follows the last "/", since the prefix ends in one.
    suffixes.push_back(text.substr(text.rfind('/') + 1));
  }
  std::vector<std::string> distinct = suffixes;
  std::sort(distinct.begin(), distinct.end());
  // After sorting, unique moves nothing only when every suffix differs, so its result then equals
  // end().
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (int i = 0; i < kLinks; ++i) {
    SCOPED_TRACE(i);
    // Each stored suffix maps back to its own link, while an unknown 17-character suffix gives
    // none.
    auto link = service.linkForShortSuffix(suffixes[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->absoluteString(), "https://example.com/" + std::to_string(i));
  }
  EXPECT_FALSE(service.linkForShortSuffix("NoSuchSuffix12345").has_value());
}

TEST_F(DynamicLinksTest, WarningsListTheGroupsThatWereNotSet) {
  auto bare = components("https://example.com/a", "https://korvane.page.link");
  // With no group set there is one warning per group, five in all. Each group set removes its own
  // warning, even an empty one.
  Shortening none = shorten(*bare);
  ASSERT_TRUE(none.warnings.has_value());
  EXPECT_EQ(none.warnings->size(), 5u);
  EXPECT_NE(std::find(none.warnings->begin(), none.warnings->end(), "No iOS parameters"), none.warnings->end());

  auto withIOS = components("https://example.com/a", "https://korvane.page.link");
  withIOS->setIOSParameters(std::make_shared<dynamiclinks::DynamicLinkIOSParameters>("com.korvane.app"));
  Shortening some = shorten(*withIOS);
  ASSERT_TRUE(some.warnings.has_value());
  EXPECT_EQ(some.warnings->size(), 4u);
  EXPECT_EQ(std::find(some.warnings->begin(), some.warnings->end(), "No iOS parameters"), some.warnings->end());

  auto full = components("https://example.com/a", "https://korvane.page.link");
  full->setAndroidParameters(std::make_shared<dynamiclinks::DynamicLinkAndroidParameters>("com.korvane.android"));
  full->setIOSParameters(std::make_shared<dynamiclinks::DynamicLinkIOSParameters>("com.korvane.app"));
  full->setAnalyticsParameters(std::make_shared<dynamiclinks::DynamicLinkGoogleAnalyticsParameters>());
  full->setITunesConnectParameters(std::make_shared<dynamiclinks::DynamicLinkItunesConnectAnalyticsParameters>());
  full->setSocialMetaTagParameters(std::make_shared<dynamiclinks::DynamicLinkSocialMetaTagParameters>());
  Shortening all = shorten(*full);
  ASSERT_TRUE(all.warnings.has_value());
  EXPECT_TRUE(all.warnings->empty());
}

TEST_F(DynamicLinksTest, ShortenCompletionIsLetGoOnceItHasRun) {
  auto made = components("https://example.com/a", "https://korvane.page.link");
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  auto calls = std::make_shared<std::atomic<int>>(0);
  // held travels in the completion, so watch expiring shows the service dropped the completion
  // after its single call.
  service.shortenLink(
      *made, [held = std::move(held), calls](const std::optional<URL>&, const std::optional<std::vector<std::string>>&,
                                             const std::optional<foundation::Error>&) { ++*calls; });
  settle();
  EXPECT_EQ(calls->load(), 1);
  EXPECT_TRUE(watch.expired());
}

TEST_F(DynamicLinksTest, ComponentsShortenThroughTheServiceInForce) {
  // While override lives, the components' own shortenWithCompletion uses this service, so the
  // suffix it returns is found in this service's table.
  dynamiclinks::DynamicLinks::Override override(service);
  auto made = components("https://example.com/through", "https://korvane.page.link");
  auto seen = std::make_shared<Shortening>();
  made->shortenWithCompletion([seen](std::optional<URL> shortURL, const std::optional<std::vector<std::string>>&,
                                     std::optional<foundation::Error> error) {
    ++seen->calls;
    seen->shortURL = std::move(shortURL);
    seen->error = std::move(error);
  });
  settle();
  ASSERT_EQ(seen->calls, 1);
  ASSERT_TRUE(seen->shortURL.has_value());
  // The suffix is the short URL minus the prefix and its slash.
  std::string suffix(seen->shortURL->absoluteString().substr(std::string("https://korvane.page.link/").size()));
  EXPECT_EQ(service.linkForShortSuffix(suffix), URL::fromString("https://example.com/through"));
}

// --- diagnostics ---

TEST_F(DynamicLinksTest, DiagnosticsWriteOneReportLineToStandardError) {
  // The bundle gives a scheme and two domains, and every report line must name all three.
  foundation::Bundle::main().set(
      {{"customURLScheme", "korvane"}, {"associatedDomains", json::array({"korvane.page.link", "go.example.net"})}});
  // Both streams are captured, to show the report goes to standard error only.
  support::CapturedOutput out(nullptr, foundation::Stream::standardOutput);
  support::CapturedOutput err(nullptr, foundation::Stream::standardError);
  auto reports = std::make_shared<std::vector<std::string>>();
  service.performDiagnosticsWithCompletion(
      [reports](const std::string& diagnostics, bool) { reports->push_back(diagnostics); });
  // A null completion is allowed: the line is still written, so two calls give two lines but only
  // one report.
  service.performDiagnosticsWithCompletion(nullptr);
  settle();

  ASSERT_EQ(err.lines().size(), 2u);
  for (const std::string& line : err.lines()) {
    EXPECT_NE(line.find("korvane"), std::string::npos) << line;
    EXPECT_NE(line.find("korvane.page.link"), std::string::npos) << line;
    EXPECT_NE(line.find("go.example.net"), std::string::npos) << line;
  }
  EXPECT_EQ(reports->size(), 1u);
  EXPECT_TRUE(out.text().empty());
}

TEST_F(DynamicLinksTest, DiagnosticsEscapeTheSchemeAndTheDomainsOntoTheirOneLine) {
  struct Case {
    const char* name;
    json info;
    std::string line;
  };
  const std::string prefix = "dynamic links diagnostics: custom URL scheme ";
  const std::vector<Case> cases = {
      {"plain",
       {{"customURLScheme", "korvane"}, {"associatedDomains", json::array({"a.example", "b.example"})}},
       prefix + "\"korvane\"; associated domains: a.example, b.example"},
      {"no domains",
       {{"customURLScheme", "korvane"}, {"associatedDomains", json::array()}},
       prefix + "\"korvane\"; associated domains: none"},
      {"line break in the scheme",
       {{"customURLScheme", "kor\nvane"}, {"associatedDomains", json::array({"a.example"})}},
       prefix + "\"kor\\nvane\"; associated domains: a.example"},
      {"quote and backslash in the scheme",
       {{"customURLScheme", "a\"b\\c"}, {"associatedDomains", json::array({"a.example"})}},
       prefix + "\"a\\\"b\\\\c\"; associated domains: a.example"},
      {"controls in the domains",
       {{"customURLScheme", "korvane"}, {"associatedDomains", json::array({"a.example\r\n", "\x1b[2Jb.example"})}},
       prefix + "\"korvane\"; associated domains: a.example\\r\\n, \\u{1b}[2Jb.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::Bundle::main().set(c.info);
    support::CapturedOutput err(nullptr, foundation::Stream::standardError);
    std::string reported;
    // The completion gets the same text as the written line, without its line end.
    service.performDiagnosticsWithCompletion([&](const std::string& diagnostics, bool) { reported = diagnostics; });
    EXPECT_EQ(err.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(reported, c.line);
  }
}

TEST_F(DynamicLinksTest, DiagnosticsReplaceBytesThatAreNoUTF8) {
  // Text that never passed a JSON reader, as a bundle set in code may hold.
  foundation::Bundle::main().set({{"customURLScheme", "kor\xFFvane"}});
  support::CapturedOutput err(nullptr, foundation::Stream::standardError);
  service.performDiagnosticsWithCompletion(nullptr);
  // The invalid byte comes out as a replacement sequence inside the quoted scheme, and with no
  // domains in the bundle the default domain is listed.
  EXPECT_EQ(err.text(),
            "dynamic links diagnostics: custom URL scheme \"kor\xEF\xBF\xBDvane\"; associated domains: "
            "korvane.page.link\n");
}

}  // namespace
