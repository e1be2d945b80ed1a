/*
 * Checks the settings reader of foundation::Bundle. Each fixture test swaps its own Bundle in for
 * Bundle::main() through Bundle::Override, feeds JSON to set(), and reads the accessors back. The
 * tests pin down the defaults of an unset bundle, that every successful set() replaces all
 * settings rather than merging, and that a rejected set() leaves the earlier settings in place.
 * Rejections are read through foundation::describe, so the expected strings here fix the reader's
 * messages. The static helpers trackingStatusFrom and trackingStatusNamed are checked without a
 * bundle.
 */
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using foundation::Bundle;
using nlohmann::json;

// Each test reads and sets a bundle of its own, installed as the main bundle for its scope.
class BundleTest : public ::testing::Test {
 protected:
  // Starts with no settings, so its accessors give the defaults checked in
  // DefaultsWithoutSettings.
  Bundle bundle;
  // Declared after bundle, so it is built after it and destroyed before it; while it lives,
  // Bundle::main() returns bundle.
  Bundle::Override bundleOverride{bundle};
};

// The message that a rejected set() answers, as the info file's reader reports it.
std::string rejection(const json& info) {
  // The result converts to true on success and otherwise holds an error; "accepted" marks a set
  // that should have failed, so a comparison against a message fails visibly.
  auto set = Bundle::main().set(info);
  if (set) return "accepted";
  return foundation::describe(set.error());
}

TEST(Bundle, OverrideStandsForTheMainBundleForItsScope) {
  // Taken outside any override, so this is the address that must come back once the inner scope
  // ends.
  const Bundle& embedded = Bundle::main();
  Bundle own;
  // set works on any Bundle, not only the one Bundle::main() returns.
  ASSERT_TRUE(own.set({{"bundleIdentifier", "org.example.own"}}));
  {
    // Its scope ends at the closing brace; the checks after it prove the override undoes itself
    // when destroyed.
    Bundle::Override override(own);
    EXPECT_EQ(&Bundle::main(), &own);
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.own");
  }
  EXPECT_EQ(&Bundle::main(), &embedded);
  // The embedded bundle keeps the default identifier, untouched by what was set on own.
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.korvane.app");
}

TEST_F(BundleTest, DefaultsWithoutSettings) {
  const Bundle& main = Bundle::main();
  EXPECT_EQ(main.bundleIdentifier(), "com.korvane.app");
  // With no customURLScheme given, the scheme is the identifier.
  EXPECT_EQ(main.customURLScheme(), "com.korvane.app");
  EXPECT_EQ(main.associatedDomains(), (std::vector<std::string>{"korvane.page.link"}));
  EXPECT_TRUE(main.facebookAutoLogAppEventsEnabled());
  // Zero is also the status that "notDetermined" maps to in the tracking-status table below.
  EXPECT_EQ(main.trackingAuthorization(), 0u);
}

TEST_F(BundleTest, CustomURLSchemeFollowsTheBundleIdentifier) {
  ASSERT_TRUE(Bundle::main().set({{"bundleIdentifier", "org.example.other"}}));
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.other");
  EXPECT_EQ(Bundle::main().customURLScheme(), "org.example.other");

  // An explicit customURLScheme takes precedence over the identifier.
  ASSERT_TRUE(Bundle::main().set({{"bundleIdentifier", "org.example.other"}, {"customURLScheme", "korvane"}}));
  EXPECT_EQ(Bundle::main().customURLScheme(), "korvane");
}

TEST_F(BundleTest, SettingsAreReadAsGiven) {
  // The name "denied" is stored as status 2, the same mapping trackingStatusNamed uses.
  ASSERT_TRUE(Bundle::main().set({{"associatedDomains", json::array({"a.example", "b.example"})},
                                  {"FacebookAutoLogAppEventsEnabled", false},
                                  {"trackingAuthorization", "denied"}}));
  EXPECT_EQ(Bundle::main().associatedDomains(), (std::vector<std::string>{"a.example", "b.example"}));
  EXPECT_FALSE(Bundle::main().facebookAutoLogAppEventsEnabled());
  EXPECT_EQ(Bundle::main().trackingAuthorization(), 2u);

  // An empty domain list stays empty rather than falling back to the default, and an unnamed
  // number such as 9 is kept as given.
  ASSERT_TRUE(Bundle::main().set({{"associatedDomains", json::array()}, {"trackingAuthorization", 9}}));
  EXPECT_TRUE(Bundle::main().associatedDomains().empty());
  EXPECT_EQ(Bundle::main().trackingAuthorization(), 9u);
}

TEST_F(BundleTest, SetReplacesEverySetting) {
  ASSERT_TRUE(Bundle::main().set({{"bundleIdentifier", "org.example.other"}, {"trackingAuthorization", "authorized"}}));
  // This set names neither key, so the identifier goes back to the default and the tracking status
  // to 0, not to the first set's values.
  ASSERT_TRUE(Bundle::main().set({{"FacebookAutoLogAppEventsEnabled", false}}));
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.korvane.app");
  EXPECT_EQ(Bundle::main().trackingAuthorization(), 0u);
}

TEST_F(BundleTest, ValueOfTheWrongKindIsRejectedNamingTheKey) {
  struct Case {
    const char* key;
    json value;
  };
  // Each value has the wrong kind for its key: tracking authorization takes only a known name or a
  // non-negative integer, so -1, 1.5, an unknown name and a boolean all fail, and a domain list
  // fails when any element is not a string.
  const std::vector<Case> cases = {
      {"bundleIdentifier", 5},
      {"bundleIdentifier", nullptr},
      {"customURLScheme", true},
      {"associatedDomains", "korvane.page.link"},
      {"associatedDomains", json::array({"korvane.page.link", 1})},
      {"FacebookAutoLogAppEventsEnabled", "yes"},
      {"FacebookAutoLogAppEventsEnabled", 1},
      {"trackingAuthorization", -1},
      {"trackingAuthorization", 1.5},
      {"trackingAuthorization", "sometimes"},
      {"trackingAuthorization", true},
  };
  // A known identifier set first lets each rejected case show that the settings were left as they
  // were.
  ASSERT_TRUE(Bundle::main().set({{"bundleIdentifier", "org.example.kept"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    auto set = Bundle::main().set({{c.key, c.value}});
    ASSERT_TRUE(set.has_error());
    // The error's path is the offending key itself.
    EXPECT_EQ(set.error().path, c.key);
    // rfind from position 0 can only match at the start, so a result of 0 means the message begins
    // with the quoted key and "must be".
    EXPECT_EQ(foundation::describe(set.error()).rfind(std::string("\"") + c.key + "\" must be ", 0), 0u)
        << foundation::describe(set.error());
    // A rejected set leaves the settings as they were.
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.kept");
  }
}

TEST_F(BundleTest, SettingsThatAreNoObjectAreRejected) {
  // An array and a bare string both fail before any key is looked at.
  EXPECT_EQ(rejection(json::array()), "the settings must be a JSON object");
  EXPECT_EQ(rejection("com.korvane.app"), "the settings must be a JSON object");
}

// An unknown key is named, with the key it most likely meant when one is close.
TEST_F(BundleTest, UnknownKeysAreRejectedNamingTheKeyMeant) {
  struct Case {
    std::string key;
    std::string message;
  };
  // A suggestion comes for a case difference, a spelling variant, or a missing or extra trailing
  // letter, but not for a key farther from every known one; a key of 300 characters is shown as
  // its first 200 followed by "...".
  const std::vector<Case> cases = {
      {"trackingAuthorisation", R"(unknown key "trackingAuthorisation" (did you mean "trackingAuthorization"?))"},
      {"bundleidentifier", R"(unknown key "bundleidentifier" (did you mean "bundleIdentifier"?))"},
      {"FACEBOOKAPPID", R"(unknown key "FACEBOOKAPPID" (did you mean "FacebookAppID"?))"},
      {"associatedDomain", R"(unknown key "associatedDomain" (did you mean "associatedDomains"?))"},
      {"shortLinkSeeds", R"(unknown key "shortLinkSeeds" (did you mean "shortLinkSeed"?))"},
      {"customScheme", R"(unknown key "customScheme")"},
      {"somethingElse", R"(unknown key "somethingElse")"},
      {"", R"(unknown key "")"},
      {std::string(300, 'k'), "unknown key \"" + std::string(200, 'k') + "...\""},
  };
  ASSERT_TRUE(Bundle::main().set({{"bundleIdentifier", "org.example.kept"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.substr(0, 40));
    // The valid identifier beside the unknown key shows that one bad key rejects the whole object.
    EXPECT_EQ(rejection({{"bundleIdentifier", "org.example.other"}, {c.key, 1}}), c.message);
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.kept");
  }
}

TEST_F(BundleTest, SettingsNestedTooDeepAreRejected) {
  // The JSON parse itself accepts 600 nested arrays; the rejection comes from set(), whose limit
  // is named in the message.
  json deep = json::parse(R"({"associatedDomains": )" + std::string(600, '[') + std::string(600, ']') + "}");
  EXPECT_EQ(rejection(deep), "the settings are nested deeper than 512");
}

TEST(Bundle, TrackingStatusFromNamesAndNumbers) {
  struct Case {
    json value;
    std::optional<std::uint64_t> status;
  };
  // Names map to 0 through 3 and match exactly, so a capitalised name or a numeric string fails;
  // any non-negative integer passes unchanged, even 2^40, while negatives, floats such as 2.0,
  // booleans, null and arrays give no status.
  const std::vector<Case> cases = {
      {"notDetermined", 0u},
      {"restricted", 1u},
      {"denied", 2u},
      {"authorized", 3u},
      {0, 0u},
      {3, 3u},
      {7, 7u},
      {json(std::uint64_t{1} << 40), std::uint64_t{1} << 40},
      {"Authorized", std::nullopt},
      {"", std::nullopt},
      {"3", std::nullopt},
      {-1, std::nullopt},
      {2.0, std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      {json::array({1}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(Bundle::trackingStatusFrom(c.value), c.status);
  }
}

TEST(Bundle, TrackingStatusNamed) {
  EXPECT_EQ(Bundle::trackingStatusNamed("authorized"), 3u);
  EXPECT_EQ(Bundle::trackingStatusNamed("notDetermined"), 0u);
  // An unknown name gives nullopt rather than a default of 0.
  EXPECT_EQ(Bundle::trackingStatusNamed("unknown"), std::nullopt);
}

}  // namespace
