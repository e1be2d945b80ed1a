// DynamicLinksPlugin.createDynamicLink with the embedded link components: the long URL that
// the option groups give, and how the call is answered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/plugins/DynamicLinksPluginTest.h"

namespace plugin_tests {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

using DynamicLinksPluginLongLink = DynamicLinksPluginTest;

// The long URL for "https://example.com/page" on "https://korvane.page.link", before any group.
const std::string kBase = "https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fpage";

// Takes the fixed uri and prefix behind kBase and copies each key of `groups` over them, so a case
// only names the groups it tests. nlohmann::json keeps object keys sorted, so the order in which a
// case lists its groups is lost here. The fixed query order the rows expect therefore comes from
// the plugin.
json withGroups(json groups) {
  json options = {{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link"}};
  for (auto& [key, value] : groups.items()) options[key] = value;
  return options;
}

// One table row. `name` labels failures through SCOPED_TRACE, and `options` is the whole options
// object for the call. `longURL` is the exact text expected both in the printed line and in the
// answer's "value".
struct LongLinkCase {
  const char* name;
  json options;
  std::string longURL;
};

// Each group is a pair: the option object, and the query text it must add in the plugin's key
// order. Android's minimumVersion is a number and comes out as "amv=12".
const json kAndroid = {
    {"packageName", "com.korvane.app"}, {"minimumVersion", 12}, {"fallbackUrl", "https://example.com/android"}};
const std::string kAndroidQuery = "&apn=com.korvane.app&amv=12&afl=https%3A%2F%2Fexample.com%2Fandroid";
const json kIos = {{"bundleId", "com.korvane.ios"},
                   {"appStoreId", "123456789"},
                   {"fallbackUrl", "https://example.com/ios"},
                   {"customScheme", "korvane"},
                   {"ipadFallbackUrl", "https://example.com/ipad"},
                   {"ipadBundleId", "com.korvane.ipad"},
                   {"minimumVersion", "1.2.3"}};
const std::string kIosQuery =
    "&ibi=com.korvane.ios&isi=123456789&ifl=https%3A%2F%2Fexample.com%2Fios&ius=korvane"
    "&ipfl=https%3A%2F%2Fexample.com%2Fipad&ipbi=com.korvane.ipad&imv=1.2.3";
const json kAnalytics = {{"source", "newsletter"},
                         {"medium", "email"},
                         {"campaign", "spring sale"},
                         {"term", "shoes+boots"},
                         {"content", "banner/top"}};
// Each reserved character is percent-encoded. The space in "spring sale" becomes "%20", and the
// "+" in "shoes+boots" becomes "%2B" rather than standing for a space. The "/" in "banner/top"
// becomes "%2F".
const std::string kAnalyticsQuery =
    "&utm_source=newsletter&utm_medium=email&utm_campaign=spring%20sale&utm_term=shoes%2Bboots"
    "&utm_content=banner%2Ftop";
const json kItunes = {{"providerToken", "pt-1"}, {"affiliateToken", "at_2"}, {"campaignToken", "ct.3~"}};
// "-", "_", "." and "~" are unreserved characters and pass through unencoded.
const std::string kItunesQuery = "&pt=pt-1&at=at_2&ct=ct.3~";
const json kSocial = {
    {"title", "Hello & welcome"}, {"description", "Caf\xc3\xa9 = 100%"}, {"imageUrl", "https://example.com/i.png?s=1"}};
// Non-ASCII text is encoded byte by byte from UTF-8, so "é" (C3 A9) gives "%C3%A9". "&", "=" and
// "%" become "%26", "%3D" and "%25", so they cannot end or split a query value. The image URL's
// own "?s=1" is encoded whole as "%3Fs%3D1".
const std::string kSocialQuery =
    "&st=Hello%20%26%20welcome&sd=Caf%C3%A9%20%3D%20100%25&si=https%3A%2F%2Fexample.com%2Fi.png%3Fs%3D1";

// Android minimumVersion takes any whole value in the signed 64-bit range, including 12.0 and
// -2^63 written as a double, which a double holds exactly. Groups that are empty or not objects
// add nothing, and neither do group or key names in another case or unknown top-level keys such as
// "apn". In the "wrong kinds" row only bundleId and medium survive; the rest are dropped, not
// rejected. URL keys whose text is empty or does not parse are dropped too, while empty text under
// other keys is kept, as in "apn=".
std::vector<LongLinkCase> longLinkCases() {
  return {
      {"no group", withGroups(json::object()), kBase},
      {"android alone", withGroups({{"androidParameters", kAndroid}}), kBase + kAndroidQuery},
      {"android with its package name only", withGroups({{"androidParameters", {{"packageName", "p"}}}}),
       kBase + "&apn=p"},
      {"android minimum version as a whole double",
       withGroups({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 12.0}}}}), kBase + "&apn=p&amv=12"},
      {"android minimum version negative",
       withGroups({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", -3}}}}), kBase + "&apn=p&amv=-3"},
      {"android minimum version at the top of the range",
       withGroups({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 9223372036854775807LL}}}}),
       kBase + "&apn=p&amv=9223372036854775807"},
      {"android minimum version at the bottom of the range",
       withGroups({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", -9223372036854775807LL - 1}}}}),
       kBase + "&apn=p&amv=-9223372036854775808"},
      {"android minimum version -2^63 as a double",
       withGroups({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", -9223372036854775808.0}}}}),
       kBase + "&apn=p&amv=-9223372036854775808"},
      {"ios alone", withGroups({{"iosParameters", kIos}}), kBase + kIosQuery},
      {"ios with its bundle id only", withGroups({{"iosParameters", {{"bundleId", "b"}}}}), kBase + "&ibi=b"},
      {"analytics alone", withGroups({{"googleAnalytics", kAnalytics}}), kBase + kAnalyticsQuery},
      {"app store analytics alone", withGroups({{"iTunesConnectAnalytics", kItunes}}), kBase + kItunesQuery},
      {"social alone", withGroups({{"socialMeta", kSocial}}), kBase + kSocialQuery},
      {"all five",
       withGroups({{"socialMeta", kSocial},
                   {"iTunesConnectAnalytics", kItunes},
                   {"googleAnalytics", kAnalytics},
                   {"iosParameters", kIos},
                   {"androidParameters", kAndroid}}),
       kBase + kAndroidQuery + kIosQuery + kAnalyticsQuery + kItunesQuery + kSocialQuery},
      {"empty groups",
       withGroups({{"androidParameters", json::object()},
                   {"iosParameters", json::object()},
                   {"googleAnalytics", json::object()},
                   {"iTunesConnectAnalytics", json::object()},
                   {"socialMeta", json::object()}}),
       kBase},
      {"groups that are not objects",
       withGroups({{"androidParameters", "com.korvane.app"},
                   {"iosParameters", 5},
                   {"googleAnalytics", json::array({"source"})},
                   {"iTunesConnectAnalytics", true},
                   {"socialMeta", nullptr}}),
       kBase},
      {"wrong kinds under conditional keys",
       withGroups({{"iosParameters",
                    {{"bundleId", "b"},
                     {"appStoreId", 42},
                     {"customScheme", true},
                     {"ipadBundleId", nullptr},
                     {"minimumVersion", 3}}},
                   {"googleAnalytics", {{"source", 1}, {"medium", "email"}}},
                   {"iTunesConnectAnalytics", {{"providerToken", nullptr}, {"campaignToken", json::array()}}},
                   {"socialMeta", {{"title", json::object()}, {"description", 2.5}}}}),
       kBase + "&ibi=b&utm_medium=email"},
      {"URL keys whose text does not parse",
       withGroups({{"androidParameters", {{"packageName", "p"}, {"fallbackUrl", "not a url"}}},
                   {"iosParameters",
                    {{"bundleId", "b"},
                     {"fallbackUrl", "http://[::1"},
                     {"customScheme", "s"},
                     {"ipadFallbackUrl", ""},
                     {"ipadBundleId", "ipad"}}},
                   {"socialMeta", {{"title", "t"}, {"imageUrl", "%zz"}}}}),
       kBase + "&apn=p&ibi=b&ius=s&ipbi=ipad&st=t"},
      {"keys differing only in case",
       withGroups({{"iosParameters", {{"bundleId", "b"}, {"AppStoreId", "1"}, {"customscheme", "s"}}},
                   {"googleAnalytics", {{"Source", "x"}, {"MEDIUM", "y"}}},
                   {"socialMeta", {{"imageURL", "https://example.com/i.png"}, {"Title", "t"}}}}),
       kBase + "&ibi=b"},
      {"group keys differing only in case",
       withGroups({{"AndroidParameters", {{"packageName", "p"}}},
                   {"IOSParameters", {{"bundleId", "b"}}},
                   {"googleanalytics", {{"source", "s"}}},
                   {"itunesConnectAnalytics", {{"providerToken", "p"}}},
                   {"socialMETA", {{"title", "t"}}}}),
       kBase},
      {"empty texts are kept as empty values",
       withGroups({{"androidParameters", {{"packageName", ""}}},
                   {"iosParameters", {{"bundleId", ""}, {"appStoreId", ""}, {"minimumVersion", ""}}},
                   {"googleAnalytics", {{"source", ""}}},
                   {"iTunesConnectAnalytics", {{"affiliateToken", ""}}},
                   {"socialMeta", {{"description", ""}}}}),
       kBase + "&apn=&ibi=&isi=&imv=&utm_source=&at=&sd="},
      {"options beside the seven read",
       withGroups({{"link", "https://elsewhere.example/"},
                   {"Uri", "https://elsewhere.example/"},
                   {"DomainUriPrefix", "https://elsewhere.page.link"},
                   {"apn", "injected"},
                   {"social", {{"title", "t"}}},
                   {"extra", {{"nested", 1}}}}),
       kBase},
      {"a prefix with a trailing slash",
       json{{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link/"}}, kBase},
      {"a prefix with a path",
       json{{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link/app"}},
       "https://korvane.page.link/app/?link=https%3A%2F%2Fexample.com%2Fpage"},
      {"a prefix with a path and a trailing slash",
       json{{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link/app/"}},
       "https://korvane.page.link/app/?link=https%3A%2F%2Fexample.com%2Fpage"},
      {"a prefix with an upper-case scheme and a port",
       json{{"uri", "https://example.com/page"}, {"domainUriPrefix", "HTTPS://Korvane.Page.Link:8443"}},
       "HTTPS://Korvane.Page.Link:8443/?link=https%3A%2F%2Fexample.com%2Fpage"},
      {"a uri with a query and a fragment",
       json{{"uri", "https://example.com/p?a=1&b=two%20words#top"}, {"domainUriPrefix", "https://korvane.page.link"}},
       "https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fp%3Fa%3D1%26b%3Dtwo%2520words%23top"},
      {"a uri on a custom scheme",
       json{{"uri", "korvane://open?id=7"}, {"domainUriPrefix", "https://korvane.page.link"}},
       "https://korvane.page.link/?link=korvane%3A%2F%2Fopen%3Fid%3D7"},
      {"a relative uri", json{{"uri", "/relative/path"}, {"domainUriPrefix", "https://korvane.page.link"}},
       "https://korvane.page.link/?link=%2Frelative%2Fpath"},
  };
}

// All rows run on one fixture. Clearing trace each time means the expected two entries are this
// call's printed line followed by its resolve with {"value": longURL}. Output is compared only
// past the text that was there before the call, because earlier rows' lines are not cleared.
TEST_F(DynamicLinksPluginLongLink, LongURLForEachOptionSet) {
  for (const auto& c : longLinkCases()) {
    SCOPED_TRACE(c.name);
    trace.clear();
    std::string before = output.text();
    auto call = makeCall("createDynamicLink", c.options);
    plugin->createDynamicLink(call);
    EXPECT_THAT(entries(),
                ElementsAre("out: The long URL is: " + c.longURL, "resolve " + json{{"value", c.longURL}}.dump()));
    EXPECT_EQ(output.text().substr(before.size()), "The long URL is: " + c.longURL + "\n");
    EXPECT_TRUE(call->isAnswered());
  }
  // Nothing in the loop clears answers(), so one answer per row, together with isAnswered for each
  // call, shows every call was answered.
  EXPECT_EQ(answers().size(), longLinkCases().size());
}

TEST_F(DynamicLinksPluginLongLink, TheResultHoldsOnlyValueAsText) {
  plugin->createDynamicLink(makeCall("createDynamicLink", withGroups({{"iosParameters", kIos}})));
  auto all = answers();
  ASSERT_EQ(all.size(), 1u);
  // get_if gives null when the answer holds anything other than json, such as a rejection. The
  // object must then have "value" as its only key, a string equal to kBase + kIosQuery.
  const auto* data = std::get_if<json>(&all[0].answer);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->is_object());
  EXPECT_EQ(data->size(), 1u);
  ASSERT_TRUE(data->contains("value"));
  ASSERT_TRUE((*data)["value"].is_string());
  EXPECT_EQ((*data)["value"], kBase + kIosQuery);
}

TEST_F(DynamicLinksPluginLongLink, TheLineIsTheOnlyOutputAndComesBeforeTheAnswer) {
  plugin->createDynamicLink(makeCall("createDynamicLink", withGroups(json::object())));
  // A single output line means the plugin prints nothing besides the long URL. The entry order
  // then shows that line is printed before the call resolves.
  EXPECT_THAT(output.lines(), ElementsAre("The long URL is: " + kBase));
  EXPECT_THAT(entries(), ElementsAre("out: The long URL is: " + kBase, "resolve " + json{{"value", kBase}}.dump()));
}

TEST_F(DynamicLinksPluginLongLink, CallsDoNotAffectEachOther) {
  // The ids "1" and "2" prefix each resolve entry, so the expected list pairs each line with its
  // own call. The second call, with no groups, must not carry the first call's android query.
  plugin->createDynamicLink(makeCall("createDynamicLink", withGroups({{"androidParameters", kAndroid}}), "1"));
  plugin->createDynamicLink(makeCall("createDynamicLink", withGroups(json::object()), "2"));
  EXPECT_THAT(entries(), ElementsAre("out: The long URL is: " + kBase + kAndroidQuery,
                                     "1 resolve " + json{{"value", kBase + kAndroidQuery}}.dump(),
                                     "out: The long URL is: " + kBase, "2 resolve " + json{{"value", kBase}}.dump()));
}

TEST_F(DynamicLinksPluginLongLink, LinesAndAnswersOfAnySizeComeOutWhole) {
  // The line is put together in a buffer that the thread keeps below a bound, and not above
  // it: a line after a longer or a shorter one carries its own link and nothing else.
  for (std::size_t size : {70000u, 10u, 30000u, 0u}) {
    SCOPED_TRACE(size);
    trace.clear();
    const std::string path(size, 'p');
    std::string longURL = kBase;
    // The uri's "/" before the path is encoded as "%2F", and the "p"s pass through. Size 10
    // therefore gives kBase + "%2Fpppppppppp", and size 0 gives kBase + "%2F". The 70000-then-10
    // order puts a short line right after a long one.
    longURL.append("%2F").append(path);
    plugin->createDynamicLink(makeCall("createDynamicLink", json{{"uri", "https://example.com/page/" + path},
                                                                 {"domainUriPrefix", "https://korvane.page.link"}}));
    EXPECT_THAT(entries(),
                ElementsAre("out: The long URL is: " + longURL, "resolve " + json{{"value", longURL}}.dump()));
  }
}

TEST_F(DynamicLinksPluginLongLink, APluginWithoutABridgeBuildsTheSameLink) {
  // Made with the default constructor instead of using the fixture's `plugin`. The same two
  // entries are still expected, so printing and answering do not depend on what the fixture sets
  // up.
  auto bare = std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>();
  bare->createDynamicLink(makeCall("createDynamicLink", withGroups({{"socialMeta", kSocial}})));
  EXPECT_THAT(entries(), ElementsAre("out: The long URL is: " + kBase + kSocialQuery,
                                     "resolve " + json{{"value", kBase + kSocialQuery}}.dump()));
}

TEST_F(DynamicLinksPluginLongLink, VerboseTraceHasOneLineForEachGroupAndTheLongURL) {
  const std::string longURL = kBase + kAndroidQuery + kIosQuery + kAnalyticsQuery + kItunesQuery + kSocialQuery;
  const std::vector<std::string> traced = {
      "verbose: dynamic links: components for https://example.com/page on https://korvane.page.link",
      "verbose: dynamic links: android parameters set",
      "verbose: dynamic links: iOS parameters set",
      "verbose: dynamic links: analytics parameters set",
      "verbose: dynamic links: iTunes Connect analytics parameters set",
      "verbose: dynamic links: social meta tag parameters set",
      "verbose: dynamic links: long URL " + longURL,
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "verbose" : "quiet");
    // With tracing on, the expected lines are one naming the raw uri and prefix, one per group in
    // a fixed order, and one with the finished URL. With tracing off there are none.
    auto lines = verboseLines(on, [&] {
      plugin->createDynamicLink(makeCall("createDynamicLink", withGroups({{"androidParameters", kAndroid},
                                                                          {"iosParameters", kIos},
                                                                          {"googleAnalytics", kAnalytics},
                                                                          {"iTunesConnectAnalytics", kItunes},
                                                                          {"socialMeta", kSocial}})));
    });
    EXPECT_EQ(lines, on ? traced : std::vector<std::string>{});
  }
  // Printing the long URL does not depend on verbose, so both runs add it and output holds it
  // twice.
  EXPECT_EQ(output.lines(), std::vector<std::string>(2, "The long URL is: " + longURL));
}

}  // namespace
}  // namespace plugin_tests
