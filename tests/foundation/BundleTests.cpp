#include "foundation/Bundle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using foundation::Bundle;
using nlohmann::json;

// The bundle is process-wide: every test leaves it with its defaults.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override { Bundle::main().set(json::object()); }
  void TearDown() override { Bundle::main().set(json::object()); }
};

TEST_F(BundleTest, DefaultsWithoutSettings) {
  const Bundle& bundle = Bundle::main();
  EXPECT_EQ(bundle.bundleIdentifier(), "com.korvane.app");
  EXPECT_EQ(bundle.customURLScheme(), "com.korvane.app");
  EXPECT_EQ(bundle.associatedDomains(), (std::vector<std::string>{"korvane.page.link"}));
  EXPECT_TRUE(bundle.facebookAutoLogAppEventsEnabled());
  EXPECT_EQ(bundle.trackingAuthorization(), 0u);
}

TEST_F(BundleTest, CustomURLSchemeFollowsTheBundleIdentifier) {
  Bundle::main().set({{"bundleIdentifier", "org.example.other"}});
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.other");
  EXPECT_EQ(Bundle::main().customURLScheme(), "org.example.other");

  Bundle::main().set({{"bundleIdentifier", "org.example.other"}, {"customURLScheme", "korvane"}});
  EXPECT_EQ(Bundle::main().customURLScheme(), "korvane");
}

TEST_F(BundleTest, SettingsAreReadAsGiven) {
  Bundle::main().set({{"associatedDomains", json::array({"a.example", "b.example"})},
                      {"FacebookAutoLogAppEventsEnabled", false},
                      {"trackingAuthorization", "denied"}});
  EXPECT_EQ(Bundle::main().associatedDomains(), (std::vector<std::string>{"a.example", "b.example"}));
  EXPECT_FALSE(Bundle::main().facebookAutoLogAppEventsEnabled());
  EXPECT_EQ(Bundle::main().trackingAuthorization(), 2u);

  Bundle::main().set({{"associatedDomains", json::array()}, {"trackingAuthorization", 9}});
  EXPECT_TRUE(Bundle::main().associatedDomains().empty());
  EXPECT_EQ(Bundle::main().trackingAuthorization(), 9u);
}

TEST_F(BundleTest, SetReplacesEverySetting) {
  Bundle::main().set({{"bundleIdentifier", "org.example.other"}, {"trackingAuthorization", "authorized"}});
  Bundle::main().set({{"FacebookAutoLogAppEventsEnabled", false}});
  EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.korvane.app");
  EXPECT_EQ(Bundle::main().trackingAuthorization(), 0u);
}

TEST_F(BundleTest, ValueOfTheWrongKindIsRejectedNamingTheKey) {
  struct Case {
    const char* key;
    json value;
  };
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
  Bundle::main().set({{"bundleIdentifier", "org.example.kept"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    try {
      Bundle::main().set({{c.key, c.value}});
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.key), std::string::npos) << error.what();
    }
    // A rejected set leaves the settings as they were.
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.kept");
  }
}

TEST_F(BundleTest, SettingsThatAreNoObjectAreRejected) {
  EXPECT_THROW(Bundle::main().set(json::array()), std::invalid_argument);
  EXPECT_THROW(Bundle::main().set("com.korvane.app"), std::invalid_argument);
}

// An unknown key is named, with the key it most likely meant when one is close.
TEST_F(BundleTest, UnknownKeysAreRejectedNamingTheKeyMeant) {
  struct Case {
    std::string key;
    std::string message;
  };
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
  Bundle::main().set({{"bundleIdentifier", "org.example.kept"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.substr(0, 40));
    try {
      Bundle::main().set({{"bundleIdentifier", "org.example.other"}, {c.key, 1}});
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "org.example.kept");
  }
}

TEST_F(BundleTest, SettingsNestedTooDeepAreRejected) {
  json deep = json::parse(R"({"associatedDomains": )" + std::string(600, '[') + std::string(600, ']') + "}");
  try {
    Bundle::main().set(deep);
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), "the settings are nested deeper than 512");
  }
}

TEST(Bundle, TrackingStatusFromNamesAndNumbers) {
  struct Case {
    json value;
    std::optional<std::uint64_t> status;
  };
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
  EXPECT_EQ(Bundle::trackingStatusNamed("unknown"), std::nullopt);
}

}  // namespace
