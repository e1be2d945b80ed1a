// DynamicLinksPlugin's link methods given options from which no link can be built: each is
// rejected once, naming the option, and nothing is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/plugins/DynamicLinksPluginTest.h"
#include "tests/support/Doubles.h"

namespace plugin_tests {
namespace {

using nlohmann::json;
using ::testing::IsEmpty;

// Adds a shared rejection check to the plugin fixture. It also adds `links`, which records into
// the same trace as the calls.
class DynamicLinksPluginOptionLimits : public DynamicLinksPluginTest {
 protected:
  // Runs `method` with `options` and checks the one rejection that names `option` for `reason`.
  void expectRejected(const std::string& method, const json& options, const std::string& option,
                      const std::string& reason) {
    // Only trace is cleared, not answers or output, so their size and text are taken before the
    // call and compared after it.
    trace.clear();
    std::size_t answeredBefore = answers().size();
    std::string outputBefore = output.text();
    auto call = makeCall(method, options);
    // Any method name other than "createDynamicLink" goes to createDynamicShortLink.
    if (method == "createDynamicLink") {
      plugin->createDynamicLink(call);
    } else {
      plugin->createDynamicShortLink(call);
    }
    EXPECT_EQ(output.text(), outputBefore) << "nothing is written";
    auto all = answers();
    ASSERT_EQ(all.size(), answeredBefore + 1) << "answered exactly once";
    // get_if gives null unless the newest answer is a CallRejection.
    const auto* rejection = std::get_if<bridge::CallRejection>(&all.back().answer);
    ASSERT_NE(rejection, nullptr) << "rejected";
    EXPECT_EQ(rejection->message, "Unable to create link");
    EXPECT_EQ(rejection->code, std::optional<std::string>("INVALID_OPTION"));
    EXPECT_FALSE(rejection->error.has_value());
    // data must hold exactly "option" and "reason". value() with a null default makes a missing
    // key compare unequal instead of throwing.
    ASSERT_TRUE(rejection->data.is_object()) << rejection->data.dump();
    EXPECT_EQ(rejection->data.size(), 2u) << rejection->data.dump();
    EXPECT_EQ(rejection->data.value("option", json()), json(option)) << rejection->data.dump();
    EXPECT_EQ(rejection->data.value("reason", json()), json(reason)) << rejection->data.dump();
    // The rejection is all there is: no shortening was asked for.
    EXPECT_EQ(entries().size(), 1u);
  }

  // Built on the fixture's trace. The short-link test checks it ends with no shortening
  // completions.
  support::RecordingDynamicLinks links{trace};
};

// The options every row starts from; alone they give a link.
const json kGood = {{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link"}};

// Replaces a key's whole value, so a group given here is never merged with anything in kGood.
json with(json changes) {
  json options = kGood;
  for (auto& [key, value] : changes.items()) options[key] = value;
  return options;
}
// Erasing by key removes nothing when the key is absent.
json without(const std::string& key) {
  json options = kGood;
  options.erase(key);
  return options;
}

// What the plugin says of a prefix from which no link components can be made.
constexpr const char* kNoComponents =
    "gives no link components: it must be an https URL with a host and no query or fragment";

// `option` is the dotted path the rejection must name, and `reason` its exact text.
struct LimitCase {
  const char* name;
  json options;
  const char* option;
  const char* reason;
};

// Reasons name the JSON kind found: number, null, object, list, true or false, or text. Keys match
// case-sensitively, so "URI" leaves uri missing. An empty uri is "not a URL", while an empty
// prefix fails as a prefix. A group object with any key, even an unlisted one, needs its required
// key, though an empty group passes in the long-link test. Android minimumVersion fails for 12.5,
// for 2^63 as an integer or a double, and for ±1e19, while -2^63 passes there.
std::vector<LimitCase> limitCases() {
  // An optional URL key of the wrong kind rejects the call, whereas other optional keys of the
  // wrong kind are dropped. Android minimumVersion rejects text, while iOS minimumVersion is read
  // only as text. Any prefix that is text but not https with a non-empty host and no query or
  // fragment gives kNoComponents. The uri is checked before the prefix, and the prefix before the
  // groups.
  return {
      {"uri missing", without("uri"), "uri", "is missing"},
      {"uri a number", with({{"uri", 5}}), "uri", "must be text, not a number"},
      {"uri null", with({{"uri", nullptr}}), "uri", "must be text, not null"},
      {"uri an object", with({{"uri", {{"href", "https://example.com/page"}}}}), "uri", "must be text, not an object"},
      {"uri not a URL", with({{"uri", "not a url"}}), "uri", "is not a URL"},
      {"uri empty", with({{"uri", ""}}), "uri", "is not a URL"},
      {"uri in another case only",
       json{{"URI", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link"}}, "uri",
       "is missing"},
      {"everything missing", json::object(), "uri", "is missing"},
      {"prefix missing", without("domainUriPrefix"), "domainUriPrefix", "is missing"},
      {"prefix a number", with({{"domainUriPrefix", 7}}), "domainUriPrefix", "must be text, not a number"},
      {"prefix null", with({{"domainUriPrefix", nullptr}}), "domainUriPrefix", "must be text, not null"},
      {"prefix empty", with({{"domainUriPrefix", ""}}), "domainUriPrefix", kNoComponents},
      {"prefix on http", with({{"domainUriPrefix", "http://korvane.page.link"}}), "domainUriPrefix", kNoComponents},
      {"prefix without a scheme", with({{"domainUriPrefix", "korvane.page.link"}}), "domainUriPrefix", kNoComponents},
      {"prefix without a host", with({{"domainUriPrefix", "https://"}}), "domainUriPrefix", kNoComponents},
      {"prefix with an empty host and a path", with({{"domainUriPrefix", "https:///app"}}), "domainUriPrefix",
       kNoComponents},
      {"prefix with a query", with({{"domainUriPrefix", "https://korvane.page.link?x=1"}}), "domainUriPrefix",
       kNoComponents},
      {"prefix with a fragment", with({{"domainUriPrefix", "https://korvane.page.link#top"}}), "domainUriPrefix",
       kNoComponents},
      {"prefix that is not a URL", with({{"domainUriPrefix", "https://korvane page link"}}), "domainUriPrefix",
       kNoComponents},
      {"android without package name", with({{"androidParameters", {{"minimumVersion", 12}}}}),
       "androidParameters.packageName", "is missing"},
      {"android with only a fallback URL", with({{"androidParameters", {{"fallbackUrl", "https://example.com/a"}}}}),
       "androidParameters.packageName", "is missing"},
      {"android with only unlisted keys", with({{"androidParameters", {{"package", "p"}}}}),
       "androidParameters.packageName", "is missing"},
      {"android package name in another case", with({{"androidParameters", {{"PackageName", "p"}}}}),
       "androidParameters.packageName", "is missing"},
      {"android package name a number", with({{"androidParameters", {{"packageName", 5}}}}),
       "androidParameters.packageName", "must be text, not a number"},
      {"android package name null", with({{"androidParameters", {{"packageName", nullptr}}}}),
       "androidParameters.packageName", "must be text, not null"},
      {"android minimum version as text",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", "12"}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not text"},
      {"android minimum version with a fraction",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 12.5}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not this number"},
      {"android minimum version just past the range",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 9223372036854775808ULL}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not this number"},
      {"android minimum version far past the range",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 1e19}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not this number"},
      {"android minimum version 2^63 as a double",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 9223372036854775808.0}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not this number"},
      {"android minimum version below the range",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", -1e19}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not this number"},
      {"android minimum version huge", with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", 1e300}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not this number"},
      {"android minimum version null",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", nullptr}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not null"},
      {"android minimum version true", with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", true}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not true or false"},
      {"android fallback URL a number", with({{"androidParameters", {{"packageName", "p"}, {"fallbackUrl", 5}}}}),
       "androidParameters.fallbackUrl", "must be text, not a number"},
      {"android fallback URL null", with({{"androidParameters", {{"packageName", "p"}, {"fallbackUrl", nullptr}}}}),
       "androidParameters.fallbackUrl", "must be text, not null"},
      {"ios without bundle id", with({{"iosParameters", {{"appStoreId", "1"}}}}), "iosParameters.bundleId",
       "is missing"},
      {"ios bundle id in another case", with({{"iosParameters", {{"bundleID", "b"}}}}), "iosParameters.bundleId",
       "is missing"},
      {"ios bundle id a number", with({{"iosParameters", {{"bundleId", 3}}}}), "iosParameters.bundleId",
       "must be text, not a number"},
      {"ios fallback URL null", with({{"iosParameters", {{"bundleId", "b"}, {"fallbackUrl", nullptr}}}}),
       "iosParameters.fallbackUrl", "must be text, not null"},
      {"ios iPad fallback URL a number", with({{"iosParameters", {{"bundleId", "b"}, {"ipadFallbackUrl", 1}}}}),
       "iosParameters.ipadFallbackUrl", "must be text, not a number"},
      {"social image URL null", with({{"socialMeta", {{"title", "t"}, {"imageUrl", nullptr}}}}), "socialMeta.imageUrl",
       "must be text, not null"},
      {"social image URL a list", with({{"socialMeta", {{"imageUrl", json::array({"https://example.com/i"})}}}}),
       "socialMeta.imageUrl", "must be text, not a list"},
      // The first broken limit wins: groups in their order, keys in their group's order.
      {"android and ios broken",
       with({{"iosParameters", {{"appStoreId", "1"}}}, {"androidParameters", {{"minimumVersion", 1}}}}),
       "androidParameters.packageName", "is missing"},
      {"ios and social broken",
       with({{"socialMeta", {{"imageUrl", 1}}}, {"iosParameters", {{"bundleId", "b"}, {"fallbackUrl", 2}}}}),
       "iosParameters.fallbackUrl", "must be text, not a number"},
      {"android minimum version and fallback URL broken",
       with({{"androidParameters", {{"packageName", "p"}, {"minimumVersion", "1"}, {"fallbackUrl", 1}}}}),
       "androidParameters.minimumVersion", "must be a whole number in the 64-bit range, not text"},
      {"ios fallback URLs both broken",
       with({{"iosParameters", {{"bundleId", "b"}, {"fallbackUrl", 1}, {"ipadFallbackUrl", 2}}}}),
       "iosParameters.fallbackUrl", "must be text, not a number"},
      {"a good android group and a broken social group",
       with({{"androidParameters", {{"packageName", "p"}}}, {"socialMeta", {{"imageUrl", false}}}}),
       "socialMeta.imageUrl", "must be text, not true or false"},
      {"prefix broken and android broken",
       with({{"domainUriPrefix", "http://korvane.page.link"}, {"androidParameters", {{"minimumVersion", 1}}}}),
       "domainUriPrefix", kNoComponents},
      {"uri not a URL and android broken", with({{"uri", "not a url"}, {"androidParameters", {{"minimumVersion", 1}}}}),
       "uri", "is not a URL"},
      {"uri not a URL and prefix not https", with({{"uri", "not a url"}, {"domainUriPrefix", "http://x"}}), "uri",
       "is not a URL"},
      {"uri and prefix missing", json{{"other", 1}}, "uri", "is missing"},
  };
}

// Each row is a fresh call. expectRejected also checks that nothing was printed and that only one
// entry was recorded.
TEST_F(DynamicLinksPluginOptionLimits, EachBrokenLimitRejectsTheLongLinkNamingTheOption) {
  for (const auto& c : limitCases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.options.dump());
    expectRejected("createDynamicLink", c.options, c.option, c.reason);
  }
}

// The rows expect the same option for the short link, and `links` must end with no shortening
// completions because every call fails first.
TEST_F(DynamicLinksPluginOptionLimits, EachBrokenLimitRejectsTheShortLinkNamingTheOption) {
  for (const auto& c : limitCases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.options.dump());
    expectRejected("createDynamicShortLink", c.options, c.option, c.reason);
  }
  EXPECT_THAT(links.shortenCompletions(), IsEmpty());
}

TEST_F(DynamicLinksPluginOptionLimits, TheShortLinkTestsThePrefixBeforeTheURI) {
  // With a uri that is text but unparsable and no prefix, the long link names uri while the short
  // link names the prefix. Rows in limitCases that break both name uri for both methods, because
  // there the uri is missing or the prefix is text.
  const json options = {{"uri", "not a url"}};
  {
    SCOPED_TRACE("long");
    expectRejected("createDynamicLink", options, "uri", "is not a URL");
  }
  {
    SCOPED_TRACE("short");
    expectRejected("createDynamicShortLink", options, "domainUriPrefix", "is missing");
  }
  {
    SCOPED_TRACE("short, prefix not text");
    expectRejected("createDynamicShortLink", json{{"uri", "not a url"}, {"domainUriPrefix", 1}}, "domainUriPrefix",
                   "must be text, not a number");
  }
}

// Goes through bridge->call by plugin and method name after loadPlugins, rather than calling the
// plugin directly. The rejection comes back to responder() with the same code and option, and
// nothing is printed.
TEST_F(DynamicLinksPluginOptionLimits, TheRejectionReachesTheWebContentThroughTheBridge) {
  support::RecordingFirebase firebase(trace, true);
  bridge->loadPlugins();
  trace.clear();
  bridge->call("DynamicLinksPlugin", "createDynamicLink", with({{"iosParameters", {{"bundleId", 1}}}}), responder());
  auto all = answers();
  ASSERT_EQ(all.size(), 1u);
  const auto* rejection = std::get_if<bridge::CallRejection>(&all[0].answer);
  ASSERT_NE(rejection, nullptr);
  EXPECT_EQ(rejection->code, std::optional<std::string>("INVALID_OPTION"));
  EXPECT_EQ(rejection->data["option"], "iosParameters.bundleId");
  EXPECT_THAT(output.text(), IsEmpty());
}

TEST(DynamicLinksPluginOptionalForm, EscapesWhatCouldBreakALine) {
  struct Case {
    std::string text;
    std::string form;
  };
  const std::vector<Case> cases = {
      {"", "Optional(\"\")"},
      {"plain text", "Optional(\"plain text\")"},
      {"\"", "Optional(\"\\\"\")"},
      {"\\", "Optional(\"\\\\\")"},
      {"a\nb\rc\td", "Optional(\"a\\nb\\rc\\td\")"},
      {std::string(1, '\0'), "Optional(\"\\0\")"},
      {"\x01\x1f\x7f", "Optional(\"\\u{1}\\u{1f}\\u{7f}\")"},
      {"\xc3\xa9\xe2\x82\xac", "Optional(\"\xc3\xa9\xe2\x82\xac\")"},
      // Bytes that are no UTF-8: one U+FFFD for each maximal ill-formed subpart.
      {"Domain \xff\nevil", "Optional(\"Domain \xef\xbf\xbd\\nevil\")"},
      {"lone \x80 continuation", "Optional(\"lone \xef\xbf\xbd continuation\")"},
      {"cut \xe2\x82", "Optional(\"cut \xef\xbf\xbd\")"},
      {"overlong \xc0\xaf", "Optional(\"overlong \xef\xbf\xbd\xef\xbf\xbd\")"},
      {"surrogate \xed\xa0\x80", "Optional(\"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\")"},
      {"C1 \xc2\x9b", "Optional(\"C1 \\u{9b}\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    std::string form = KorvaneDynamicLinks::optionalForm(c.text);
    EXPECT_EQ(form, c.form);
    // Checked for every case, not only the one containing "\n".
    EXPECT_EQ(form.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace plugin_tests
