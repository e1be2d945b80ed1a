/*
 * Tests DynamicLinkComponents, which pairs a deep link URL with a domain URI prefix and builds a
 * long dynamic link from them. componentsWithLinkDomainURIPrefix returns null unless the prefix is
 * an absolute https URL with a host and no query or fragment. The parameter groups set afterwards
 * are held by the components and added to url() as query pairs in a fixed order. Each value is
 * percent-encoded just as Boost.URL encodes it against the unreserved set. The last tests check
 * the verbose lines that making components, setting groups, reading url() and shortening write,
 * with shortening routed to a local service.
 */
#include "platform/dynamic-links/DynamicLinkComponents.h"

#include <gtest/gtest.h>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/WorkQueue.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestURL.h"

namespace {

using dynamiclinks::DynamicLinkAndroidParameters;
using dynamiclinks::DynamicLinkComponents;
using dynamiclinks::DynamicLinkGoogleAnalyticsParameters;
using dynamiclinks::DynamicLinkIOSParameters;
using dynamiclinks::DynamicLinkItunesConnectAnalyticsParameters;
using dynamiclinks::DynamicLinkSocialMetaTagParameters;
using foundation::URL;

using support::url;
using support::verboseLines;

TEST(DynamicLinkComponents, NeedAnAbsoluteHTTPSPrefixWithAHostAndNoQueryOrFragment) {
  struct Case {
    const char* prefix;
    bool usable;
  };
  // The scheme is compared without case, and a port or path may follow the host. A missing host, a
  // scheme other than https, any query or fragment marker (even an empty one, as in "app#"), an
  // empty string or a space in the host each give null.
  const std::vector<Case> cases = {
      {"https://korvane.page.link", true},
      {"https://korvane.page.link/", true},
      {"https://korvane.page.link/app", true},
      {"HTTPS://korvane.page.link", true},
      {"hTTpS://korvane.page.link", true},
      {"https://korvane.page.link:8443/app", true},
      {"http://korvane.page.link", false},
      {"httpss://korvane.page.link", false},
      {"korvane.page.link", false},
      {"//korvane.page.link", false},
      {"/app", false},
      {"https:korvane.page.link", false},
      {"https://", false},
      {"https:///app", false},
      {"https://korvane.page.link?x=1", false},
      {"https://korvane.page.link/?link=x", false},
      {"https://korvane.page.link#top", false},
      {"https://korvane.page.link/app#", false},
      {"", false},
      {"https://korvane page.link", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a"), c.prefix);
    EXPECT_EQ(made != nullptr, c.usable);
    if (made) {
      // A usable prefix is kept exactly as given, so an upper-case scheme comes back unchanged.
      EXPECT_EQ(made->domainURIPrefix(), c.prefix);
      EXPECT_EQ(made->link().absoluteString(), "https://example.com/a");
    }
  }
}

TEST(DynamicLinkComponents, LongURL) {
  struct Case {
    const char* name;
    const char* prefix;
    std::function<void(DynamicLinkComponents&)> set;
    std::string expected;
  };
  const char* link = "https://example.com/page?id=1";
  const char* encodedLink = "https%3A%2F%2Fexample.com%2Fpage%3Fid%3D1";
  // Every expected URL is the prefix, one slash, "?", then the link pair encoded whole; rest holds
  // the pairs that follow.
  auto expect = [&](const std::string& prefix, const std::string& rest) {
    return prefix + "link=" + encodedLink + rest;
  };

  const std::vector<Case> cases = {
      {"prefix without slash", "https://korvane.page.link", [](DynamicLinkComponents&) {},
       expect("https://korvane.page.link/?", "")},
      {"prefix with slash", "https://korvane.page.link/", [](DynamicLinkComponents&) {},
       expect("https://korvane.page.link/?", "")},
      {"prefix with a path", "https://korvane.page.link/app", [](DynamicLinkComponents&) {},
       expect("https://korvane.page.link/app/?", "")},
      {"prefix with a path and slash", "https://korvane.page.link/app/", [](DynamicLinkComponents&) {},
       expect("https://korvane.page.link/app/?", "")},
      {"every parameter", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         // Set in an order other than the URL's, which follows the parameters' own order.
         auto social = std::make_shared<DynamicLinkSocialMetaTagParameters>();
         social->setImageURL(url("https://example.com/i.png"));
         // "Café & more" becomes Caf%C3%A9%20%26%20more: each byte of the accented letter is
         // encoded separately and the space becomes %20.
         social->setDescriptionText("Café & more");
         social->setTitle("Hello, World!");
         c.setSocialMetaTagParameters(social);
         auto iTunes = std::make_shared<DynamicLinkItunesConnectAnalyticsParameters>();
         iTunes->setCampaignToken("ct.3");
         iTunes->setAffiliateToken("at-2");
         iTunes->setProviderToken("pt1");
         c.setITunesConnectParameters(iTunes);
         auto analytics = std::make_shared<DynamicLinkGoogleAnalyticsParameters>();
         analytics->setContent("banner~1");
         // The term's "+" is encoded as %2B, while the "~" in the content stays as it is, being
         // unreserved.
         analytics->setTerm("run+shoes");
         analytics->setCampaign("spring_2024");
         analytics->setMedium("email");
         // A space becomes %20, never "+", as utm_source=news%20letter shows.
         analytics->setSource("news letter");
         c.setAnalyticsParameters(analytics);
         auto iOS = std::make_shared<DynamicLinkIOSParameters>("com.korvane.app");
         iOS->setMinimumAppVersion("1.2.3");
         iOS->setIPadBundleID("com.korvane.ipad");
         iOS->setIPadFallbackURL(url("https://example.com/ipad"));
         iOS->setCustomScheme("korvane");
         iOS->setFallbackURL(url("https://example.com/ios"));
         iOS->setAppStoreID("123456");
         c.setIOSParameters(iOS);
         // Android is set last, yet its pairs come first, right after link, because the URL
         // follows a fixed group order.
         auto android = std::make_shared<DynamicLinkAndroidParameters>("com.korvane.android");
         android->setFallbackURL(url("https://example.com/android"));
         android->setMinimumVersion(12);
         c.setAndroidParameters(android);
       },
       expect("https://korvane.page.link/?",
              "&apn=com.korvane.android&amv=12&afl=https%3A%2F%2Fexample.com%2Fandroid"
              "&ibi=com.korvane.app&isi=123456&ifl=https%3A%2F%2Fexample.com%2Fios&ius=korvane"
              "&ipfl=https%3A%2F%2Fexample.com%2Fipad&ipbi=com.korvane.ipad&imv=1.2.3"
              "&utm_source=news%20letter&utm_medium=email&utm_campaign=spring_2024&utm_term=run%2Bshoes"
              "&utm_content=banner~1"
              "&pt=pt1&at=at-2&ct=ct.3"
              "&st=Hello%2C%20World%21&sd=Caf%C3%A9%20%26%20more&si=https%3A%2F%2Fexample.com%2Fi.png")},
      {"negative minimum version", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         auto android = std::make_shared<DynamicLinkAndroidParameters>("com.korvane.android");
         // The minimum version is written as a signed number with no range check, so -3 gives
         // amv=-3.
         android->setMinimumVersion(-3);
         c.setAndroidParameters(android);
       },
       expect("https://korvane.page.link/?", "&apn=com.korvane.android&amv=-3")},
      {"zero minimum version", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         auto android = std::make_shared<DynamicLinkAndroidParameters>("com.korvane.android");
         // Zero is still written as amv=0 and not treated as unset.
         android->setMinimumVersion(0);
         c.setAndroidParameters(android);
       },
       expect("https://korvane.page.link/?", "&apn=com.korvane.android&amv=0")},
      {"package name only", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         // With only the package name set, no other android pair appears: unset values are left
         // out rather than written empty.
         c.setAndroidParameters(std::make_shared<DynamicLinkAndroidParameters>("com.korvane.android"));
       },
       expect("https://korvane.page.link/?", "&apn=com.korvane.android")},
      {"bundle identifier only", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         c.setIOSParameters(std::make_shared<DynamicLinkIOSParameters>("com.korvane.app"));
       },
       expect("https://korvane.page.link/?", "&ibi=com.korvane.app")},
      {"parameters set and set back to none", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         auto iOS = std::make_shared<DynamicLinkIOSParameters>("com.korvane.app");
         iOS->setAppStoreID("123");
         // Setting a value back to nullopt removes its pair, so isi and ifl are absent while ius
         // and imv remain.
         iOS->setAppStoreID(std::nullopt);
         iOS->setFallbackURL(url("https://example.com/ios"));
         iOS->setFallbackURL(std::nullopt);
         iOS->setCustomScheme("korvane");
         iOS->setMinimumAppVersion("2");
         c.setIOSParameters(iOS);
       },
       expect("https://korvane.page.link/?", "&ibi=com.korvane.app&ius=korvane&imv=2")},
      {"groups with nothing set", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         // Groups with nothing set add no pairs at all, so the URL equals the bare-link case.
         c.setAnalyticsParameters(std::make_shared<DynamicLinkGoogleAnalyticsParameters>());
         c.setITunesConnectParameters(std::make_shared<DynamicLinkItunesConnectAnalyticsParameters>());
         c.setSocialMetaTagParameters(std::make_shared<DynamicLinkSocialMetaTagParameters>());
       },
       expect("https://korvane.page.link/?", "")},
      {"one value in each of three groups", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         // Social is set first here, yet the pairs still come out as analytics, then iTunes
         // Connect, then social.
         auto social = std::make_shared<DynamicLinkSocialMetaTagParameters>();
         social->setImageURL(url("https://example.com/i.png"));
         c.setSocialMetaTagParameters(social);
         auto analytics = std::make_shared<DynamicLinkGoogleAnalyticsParameters>();
         analytics->setCampaign("c");
         c.setAnalyticsParameters(analytics);
         auto iTunes = std::make_shared<DynamicLinkItunesConnectAnalyticsParameters>();
         iTunes->setCampaignToken("t");
         c.setITunesConnectParameters(iTunes);
       },
       expect("https://korvane.page.link/?", "&utm_campaign=c&ct=t&si=https%3A%2F%2Fexample.com%2Fi.png")},
      {"reserved and non-ASCII characters", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         c.setAndroidParameters(std::make_shared<DynamicLinkAndroidParameters>("a/b"));
         // Every reserved character and each byte of the multibyte first character is
         // percent-encoded with upper-case hex; the "/" in the package name gives %2F.
         c.setIOSParameters(std::make_shared<DynamicLinkIOSParameters>("\xE2\x9C\x93 ?#[]@!$'()*,;="));
       },
       expect("https://korvane.page.link/?", "&apn=a%2Fb&ibi=%E2%9C%93%20%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3D")},
      {"empty text and percent signs", "https://korvane.page.link",
       [](DynamicLinkComponents& c) {
         auto social = std::make_shared<DynamicLinkSocialMetaTagParameters>();
         // An empty title still writes "st=" with no value, unlike an unset one, and "%" itself
         // becomes %25.
         social->setTitle("");
         social->setDescriptionText("%+:");
         c.setSocialMetaTagParameters(social);
       },
       expect("https://korvane.page.link/?", "&st=&sd=%25%2B%3A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url(link), c.prefix);
    ASSERT_NE(made, nullptr);
    c.set(*made);
    // url() returns an optional; each case needs it present and checks the whole string, the host,
    // and the query after the first "?".
    auto longURL = made->url();
    ASSERT_TRUE(longURL.has_value());
    EXPECT_EQ(longURL->absoluteString(), c.expected);
    EXPECT_EQ(longURL->parts().host(), "korvane.page.link");
    // The encoded query must equal the expected text, which shows the pairs are stored encoded
    // just once.
    EXPECT_EQ(longURL->parts().encoded_query(), c.expected.substr(c.expected.find('?') + 1));
  }
}

TEST(DynamicLinkComponents, LinkIsEncodedWhole) {
  // The link's own "%20", "&", "+", "?" and "#" are encoded again, so "%20" becomes "%2520" and
  // the fragment stays inside the link value instead of ending the long URL.
  auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a%20b?x=1&y=a+b#frag"),
                                                                       "https://korvane.page.link");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->url()->absoluteString(),
            "https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa%2520b%3Fx%3D1%26y%3Da%2Bb%23frag");
}

// Boost.URL's own encoding of a value: unreserved characters as they are, upper-case hex.
std::string encoded(std::string_view value) {
  // Default encoding_opts leave lower_case off, giving the upper-case hex the expected URLs use.
  boost::urls::encoding_opts upperCase;
  return boost::urls::encode(value, boost::urls::unreserved_chars, upperCase);
}

TEST(DynamicLinkComponents, EveryByteIsEncodedAsBoostURLEncodesIt) {
  std::string everyByte;
  // All 256 byte values, including NUL and bytes that are no valid UTF-8, go into one package
  // name, so every byte's encoding is compared.
  for (int byte = 0; byte < 256; ++byte) everyByte.push_back(static_cast<char>(byte));
  // Every byte in a text value, and every byte a URL holds in the link.
  struct Case {
    const char* name;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"every byte", everyByte},
      {"every byte backwards", std::string(everyByte.rbegin(), everyByte.rend())},
      {"unreserved only", "AZaz09-._~"},
      {"reserved only", ":/?#[]@!$&'()*+,;=% "},
  };
  // The link already holds an encoded "%20", so its own encoding must turn that "%" into %25, as
  // encoded() of its absolute string does.
  const URL link = url("https://example.com/a?b=%20c#d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(link, "https://korvane.page.link");
    ASSERT_NE(made, nullptr);
    made->setAndroidParameters(std::make_shared<DynamicLinkAndroidParameters>(c.value));
    EXPECT_EQ(made->url()->absoluteString(),
              "https://korvane.page.link/?link=" + encoded(link.absoluteString()) + "&apn=" + encoded(c.value));
  }
}

TEST(DynamicLinkComponents, EachLongURLHoldsOnlyItsOwnText) {
  // One after another, each text, longer or shorter than the one before, comes out whole and alone.
  const std::vector<std::size_t> sizes = {1, 4000, 3, 10000, 2000, 0, 2500};
  // Sizes rise and fall and include zero, so text left over from a longer earlier value would show
  // in a shorter later one.
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string value(size, 'a');
    const std::string spaces(size, ' ');
    auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a"),
                                                                         "https://korvane.page.link/");
    ASSERT_NE(made, nullptr);
    auto social = std::make_shared<DynamicLinkSocialMetaTagParameters>();
    social->setTitle(value);
    social->setDescriptionText(spaces);
    made->setSocialMetaTagParameters(social);
    // "a" is unreserved and stays as is, while each space becomes %20; for size 3 that gives
    // st=aaa&sd=%20%20%20.
    std::string expected = "https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa&st=" + value + "&sd=";
    for (std::size_t i = 0; i < size; ++i) expected += "%20";
    EXPECT_EQ(made->url()->absoluteString(), expected);
  }
}

TEST(DynamicLinkComponents, KeepThePartsOfTheirPrefix) {
  auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a"),
                                                                       "HTTPS://User@Korvane.Page.Link:8443/app/");
  ASSERT_NE(made, nullptr);
  // The parts' buffer equals the kept prefix text. The host keeps its case as written and is read
  // past the user info, with the port parsed apart.
  EXPECT_EQ(made->domainURIPrefixParts().buffer(), made->domainURIPrefix());
  EXPECT_EQ(made->domainURIPrefixParts().host(), "Korvane.Page.Link");
  EXPECT_EQ(made->domainURIPrefixParts().port(), "8443");
}

TEST(DynamicLinkComponents, GroupsAreHeldByTheComponents) {
  auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a"),
                                                                       "https://korvane.page.link");
  ASSERT_NE(made, nullptr);
  // A weak_ptr watches the iOS group without owning it, so its expiry shows who holds it.
  std::weak_ptr<DynamicLinkIOSParameters> watch;
  {
    auto iOS = std::make_shared<DynamicLinkIOSParameters>("com.korvane.app");
    watch = iOS;
    made->setIOSParameters(iOS);
  }
  // The block's shared_ptr is gone, so only the components keep the group alive; resetting them
  // frees it.
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(made->iOSParameters(), watch.lock());
  made.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(DynamicLinkComponents, VerboseTraceHasOneLineForEachGroupSetAndEachLongURLRead) {
  // One line when the components are made, one per setter call (an empty group and setting iOS
  // back to none both count), and one per url() read, so two reads give two identical lines.
  const std::vector<std::string> traced = {
      "verbose: dynamic links: components for https://example.com/a on https://korvane.page.link",
      "verbose: dynamic links: android parameters set",
      "verbose: dynamic links: iOS parameters set",
      "verbose: dynamic links: analytics parameters set",
      "verbose: dynamic links: iTunes Connect analytics parameters set",
      "verbose: dynamic links: social meta tag parameters set",
      "verbose: dynamic links: iOS parameters set to none",
      "verbose: dynamic links: long URL https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa&apn=p",
      "verbose: dynamic links: long URL https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa&apn=p",
  };
  // verboseLines runs the body with verbose output on or off and returns the lines written; when
  // off, the body must write none.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "verbose" : "quiet");
    auto lines = verboseLines(on, [] {
      auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a"),
                                                                           "https://korvane.page.link");
      ASSERT_NE(made, nullptr);
      made->setAndroidParameters(std::make_shared<DynamicLinkAndroidParameters>("p"));
      made->setIOSParameters(std::make_shared<DynamicLinkIOSParameters>("b"));
      made->setAnalyticsParameters(std::make_shared<DynamicLinkGoogleAnalyticsParameters>());
      made->setITunesConnectParameters(std::make_shared<DynamicLinkItunesConnectAnalyticsParameters>());
      made->setSocialMetaTagParameters(std::make_shared<DynamicLinkSocialMetaTagParameters>());
      made->setIOSParameters(nullptr);
      EXPECT_TRUE(made->url().has_value());
      EXPECT_TRUE(made->url().has_value());
    });
    EXPECT_EQ(lines, on ? traced : std::vector<std::string>{});
  }
}

TEST(DynamicLinkComponents, VerboseShorteningTracesTheLongURLOnlyWhereTheAppReadsIt) {
  // A host that decodes to a byte that is no UTF-8 and a line break: the service's error names
  // it, and the trace keeps it on its line.
  const std::string longURL = "https://%FF%0Aevil.example/?link=https%3A%2F%2Fexample.com%2Fa";
  const std::vector<std::string> traced = {
      "verbose: dynamic links: components for https://example.com/a on https://%FF%0Aevil.example",
      "verbose: dynamic links: long URL " + longURL,
      "verbose: dynamic links: shorten " + longURL + ": Domain \xEF\xBF\xBD\\nevil.example is not an associated domain",
  };
  dynamiclinks::EmbeddedDynamicLinks service;
  // While override lives, shortenWithCompletion goes to this local service.
  dynamiclinks::DynamicLinks::Override override(service);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "verbose" : "quiet");
    int errors = 0;
    auto lines = verboseLines(on, [&] {
      auto made = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(url("https://example.com/a"),
                                                                           "https://%FF%0Aevil.example");
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->url()->absoluteString(), longURL);
      // Shortening fails because the decoded host is not an associated domain, and the completion
      // counts one error per run.
      made->shortenWithCompletion([&errors](const auto&, const auto&, const std::optional<foundation::Error>& error) {
        errors += error ? 1 : 0;
      });
      // The completion runs on a platform worker, so the body waits for the queue to drain before
      // verboseLines stops capturing.
      foundation::WorkQueue::platform().waitUntilIdle();
    });
    EXPECT_EQ(errors, 1);
    // The failure line shows the decoded host, with its invalid byte replaced and its line break
    // written as a backslash and n, so the entry stays on one line.
    EXPECT_EQ(lines, on ? traced : std::vector<std::string>{});
  }
}

}  // namespace
