// DynamicLinksPlugin as the bridge meets it: identity, method table, creation and load().

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/bridge/Plugin.h"
#include "tests/plugins/DynamicLinksPluginTest.h"
#include "tests/support/Doubles.h"

namespace plugin_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Recording Firebase (with a default app) and dynamic-link services for every test; a test
// that needs another answer installs its own double over them for its scope.
class DynamicLinksPluginStartUp : public DynamicLinksPluginTest {
 protected:
  // With a default app present, load() has no reason to configure. Each test starts with these two
  // doubles recording into the trace.
  support::RecordingFirebase firebase{trace, /*hasDefaultApp=*/true};
  support::RecordingDynamicLinks links{trace};
};

// Posts both link notifications on the default center, each with a usable URL.
void postBoth() {
  // defaultCenter() is the fixture's center while its override is in place, so these posts reach
  // whatever observers load() has added.
  foundation::NotificationCenter::defaultCenter().postNotificationNameObject(
      bridge::BridgeOpenURLNotification, payloadWithURL("com.korvane.app://google/link/?deep_link_id=x"));
  foundation::NotificationCenter::defaultCenter().postNotificationNameObject(
      bridge::BridgeOpenUniversalLinkNotification, payloadWithURL("https://korvane.page.link/abc"));
}

// A Firebase SDK without a default app that posts both link notifications while it
// configures, so that a registration made before configuring would show in the trace.
class PostingFirebase final : public firebase::FirebaseService {
 public:
  explicit PostingFirebase(support::Trace& trace) : trace_(trace) {}
  // Posts both notifications before any app exists, then creates the app so that later
  // defaultApp() calls return it.
  void configure() override {
    trace_.add("firebase.configure");
    postBoth();
    app_ = std::make_shared<firebase::FirebaseApp>("__FIRAPP_DEFAULT");
  }
  // Returns an empty pointer until configure() has run, so load() sees no default app and
  // configures first.
  std::shared_ptr<firebase::FirebaseApp> defaultApp() override {
    trace_.add("firebase.defaultApp");
    return app_;
  }

 private:
  support::Trace& trace_;
  std::shared_ptr<firebase::FirebaseApp> app_;
  // Declared last, so trace_ and app_ are already constructed when this double is installed over
  // the service for the object's lifetime.
  Override override_{*this};
};

// A dynamic-link service that posts both link notifications while it runs its diagnostics,
// and records which handler reached it.
class PostingDynamicLinks final : public dynamiclinks::DynamicLinks {
 public:
  explicit PostingDynamicLinks(support::Trace& trace) : trace_(trace) {}
  // Returns no link, so the plugin has nothing to handle beyond this trace line.
  std::shared_ptr<dynamiclinks::DynamicLink> dynamicLinkFromCustomSchemeURL(const foundation::URL& u) override {
    trace_.add("dynamicLinks.customScheme " + std::string(u.absoluteString()));
    return nullptr;
  }
  bool handleUniversalLinkCompletion(const foundation::URL& u, dynamiclinks::UniversalLinkCompletion) override {
    trace_.add("dynamicLinks.universalLink " + std::string(u.absoluteString()));
    return true;
  }
  // The trace line shows whether load() passed a completion. Posting here checks that no observer
  // exists yet while diagnostics run.
  void performDiagnosticsWithCompletion(dynamiclinks::DiagnosticsCompletion completion) override {
    trace_.add(std::string("dynamicLinks.diagnostics completion=") + (completion ? "some" : "none"));
    postBoth();
  }
  // Only records the request and never calls the completion.
  void shortenLink(const dynamiclinks::DynamicLinkComponents&, dynamiclinks::ShortenCompletion) override {
    trace_.add("dynamicLinks.shorten");
  }

 private:
  support::Trace& trace_;
  Override override_{*this};
};

// Both names are the fixed plugin name, whatever id and name the plugin was created with.
TEST_F(DynamicLinksPluginStartUp, IdentifierAndJsNameAreThePluginName) {
  EXPECT_EQ(plugin->identifier(), "DynamicLinksPlugin");
  EXPECT_EQ(plugin->jsName(), "DynamicLinksPlugin");
}

// The order matters: the two promise-returning link methods come first, then removeAllListeners
// with return kind "none".
TEST_F(DynamicLinksPluginStartUp, MethodTableHasTheTwoLinkMethodsAndRemoveAllListenersInOrder) {
  auto methods = plugin->pluginMethods();
  ASSERT_EQ(methods.size(), 3u);
  EXPECT_EQ(methods[0].name(), "createDynamicLink");
  EXPECT_EQ(methods[0].returnTypeName(), "promise");
  EXPECT_EQ(methods[1].name(), "createDynamicShortLink");
  EXPECT_EQ(methods[1].returnTypeName(), "promise");
  EXPECT_EQ(methods[2].name(), "removeAllListeners");
  EXPECT_EQ(methods[2].returnTypeName(), "none");
}

// Each call builds a new vector. Clearing the first copy leaves later tables unchanged.
TEST_F(DynamicLinksPluginStartUp, EachRequestForTheMethodTableGivesANewEqualList) {
  auto first = plugin->pluginMethods();
  auto second = plugin->pluginMethods();
  EXPECT_EQ(first, second);
  first.clear();
  EXPECT_EQ(plugin->pluginMethods(), second);
  EXPECT_EQ(second.size(), 3u);
}

// deepLinkOpen is an event, not a callable method.
TEST_F(DynamicLinksPluginStartUp, TheMethodTableListsNoEvent) {
  for (const auto& method : plugin->pluginMethods()) EXPECT_NE(method.name(), "deepLinkOpen");
}

TEST_F(DynamicLinksPluginStartUp, TheClassIsRegisteredOnceUnderItsPlainName) {
  auto entries = bridge::PluginRegistry::shared().entries();
  auto count = std::count_if(entries.begin(), entries.end(),
                             [](const auto& entry) { return entry.className == "DynamicLinksPlugin"; });
  EXPECT_EQ(count, 1);
}

// The bridge, id and name pass through unchanged. The default constructor leaves the id empty and
// the bridge null, while jsName stays fixed and does not come from pluginName.
TEST_F(DynamicLinksPluginStartUp, CreationHandsBridgeIdAndNameToTheBaseUnchanged) {
  auto other = std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge, "some id", "Some Name");
  EXPECT_EQ(other->pluginId(), "some id");
  EXPECT_EQ(other->pluginName(), "Some Name");
  EXPECT_EQ(other->bridge(), bridge);

  auto bare = std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>();
  EXPECT_EQ(bare->pluginId(), "");
  EXPECT_EQ(bare->bridge(), nullptr);
  EXPECT_EQ(bare->jsName(), "DynamicLinksPlugin");
}

// Both plugins are kept alive while the notifications are posted. An empty trace shows that
// construction neither touches the services nor observes anything.
TEST_F(DynamicLinksPluginStartUp, CreationCallsNoSdkAndRegistersNothing) {
  auto withBridge =
      std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge, "DynamicLinksPlugin", "DynamicLinksPlugin");
  auto bare = std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>();
  postBoth();
  EXPECT_THAT(entries(), IsEmpty());
}

TEST_F(DynamicLinksPluginStartUp, LoadWithADefaultAppConfiguresNothingAndStartsDiagnostics) {
  plugin->load();
  EXPECT_THAT(entries(), ElementsAre("firebase.defaultApp", "dynamicLinks.diagnostics completion=none"));
  EXPECT_THAT(output.text(), IsEmpty());
}

// This local double replaces the fixture's default-app double for the test's scope.
TEST_F(DynamicLinksPluginStartUp, LoadWithoutADefaultAppConfiguresItFirst) {
  support::RecordingFirebase withoutDefaultApp(trace, /*hasDefaultApp=*/false);
  plugin->load();
  EXPECT_THAT(entries(),
              ElementsAre("firebase.defaultApp", "firebase.configure", "dynamicLinks.diagnostics completion=none"));
  EXPECT_THAT(output.text(), IsEmpty());
}

// The posting doubles post while configuring and during diagnostics. No handler lines appear, so
// the observers are added only after both steps. Posting after load() reaches each handler once.
TEST_F(DynamicLinksPluginStartUp, ConfiguringAndDiagnosticsComeBeforeTheRegistrations) {
  PostingFirebase postingFirebase(trace);
  PostingDynamicLinks postingLinks(trace);
  plugin->load();
  // Notifications posted while configuring and during the diagnostics reach no handler.
  EXPECT_THAT(entries(),
              ElementsAre("firebase.defaultApp", "firebase.configure", "dynamicLinks.diagnostics completion=none"));
  trace.clear();
  postBoth();
  EXPECT_THAT(entries(), ElementsAre("dynamicLinks.customScheme com.korvane.app://google/link/?deep_link_id=x",
                                     "dynamicLinks.universalLink https://korvane.page.link/abc"));
}

// Each pass gets its own fresh center, so the quiet pass does not inherit the observers added by
// the verbose pass.
TEST_F(DynamicLinksPluginStartUp, VerboseLoadTracesEachRegistrationOnce) {
  const std::vector<std::string> traced = {
      "verbose: notification center: observer added for BridgeOpenURLNotification",
      "verbose: notification center: observer added for BridgeOpenUniversalLinkNotification",
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "verbose" : "quiet");
    foundation::NotificationCenter fresh;
    foundation::NotificationCenter::Override freshCenter(fresh);
    EXPECT_EQ(verboseLines(on, [&] { plugin->load(); }), on ? traced : std::vector<std::string>{});
  }
}

TEST_F(DynamicLinksPluginStartUp, NotificationBeforeLoadReachesNoHandler) {
  postBoth();
  EXPECT_THAT(entries(), IsEmpty());
  EXPECT_THAT(output.text(), IsEmpty());
}

// Handlers are chosen by notification name alone. An extra "sender" key, or a URL on another host,
// still reaches the custom-scheme handler.
TEST_F(DynamicLinksPluginStartUp, AfterLoadEachNotificationReachesItsOwnHandlerWhateverItsObject) {
  plugin->load();
  trace.clear();
  openURL("com.korvane.app://google/link/?deep_link_id=a");
  universalLink("https://korvane.page.link/b");
  post(bridge::BridgeOpenURLNotification,
       foundation::Value(foundation::Dictionary{{"url", url("https://other.example/c")}, {"sender", 7}}));
  EXPECT_THAT(entries(), ElementsAre("dynamicLinks.customScheme com.korvane.app://google/link/?deep_link_id=a",
                                     "dynamicLinks.universalLink https://korvane.page.link/b",
                                     "dynamicLinks.customScheme https://other.example/c"));
}

// Names must match exactly. A different case, a shorter name, a trailing space and the empty name
// all miss.
TEST_F(DynamicLinksPluginStartUp, OtherNotificationNamesReachNeitherHandler) {
  plugin->load();
  trace.clear();
  for (const char* name : {"OtherNotification", "bridgeOpenURLNotification", "BridgeOpenUniversalLink",
                           "BridgeOpenURLNotification ", ""}) {
    SCOPED_TRACE(name);
    post(name, payloadWithURL("https://korvane.page.link/b"));
  }
  EXPECT_THAT(entries(), IsEmpty());
  EXPECT_THAT(output.text(), IsEmpty());
}

// Nothing stops a second load(). It queries the app and runs diagnostics again, and adds a second
// observer per name, so one link prints twice and fires two events.
TEST_F(DynamicLinksPluginStartUp, LoadingTwiceRegistersTwiceSoOneLinkIsHandledTwice) {
  plugin->load();
  plugin->load();
  EXPECT_THAT(entries(), ElementsAre("firebase.defaultApp", "dynamicLinks.diagnostics completion=none",
                                     "firebase.defaultApp", "dynamicLinks.diagnostics completion=none"));
  trace.clear();
  plugin->addEventListener("deepLinkOpen");
  // The double now returns a link for custom-scheme URLs, so the handler prints it and emits
  // deepLinkOpen.
  links.customSchemeAnswer = std::make_shared<dynamiclinks::DynamicLink>(url("https://example.com/page"));
  openURL("com.korvane.app://google/link/?deep_link_id=x");
  EXPECT_THAT(entries(), ElementsAre("dynamicLinks.customScheme com.korvane.app://google/link/?deep_link_id=x",
                                     "out: DynamicLinksPlugin.handleLink() - url: https://example.com/page",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/page\"}",
                                     "dynamicLinks.customScheme com.korvane.app://google/link/?deep_link_id=x",
                                     "out: DynamicLinksPlugin.handleLink() - url: https://example.com/page",
                                     "event DynamicLinksPlugin.deepLinkOpen {\"url\":\"https://example.com/page\"}"));
}

// Once the plugin is gone, posting reaches no handler, even though load() added observers to the
// center.
TEST_F(DynamicLinksPluginStartUp, RegistrationsDoNotKeepThePluginAlive) {
  plugin->load();
  trace.clear();
  std::weak_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> weak = plugin;
  plugin.reset();
  EXPECT_TRUE(weak.expired());
  postBoth();
  EXPECT_THAT(entries(), IsEmpty());
}

TEST_F(DynamicLinksPluginStartUp, TheBridgeLoadsThePluginAndServesRemoveAllListenersFromTheBase) {
  bridge->loadPlugins();
  EXPECT_THAT(entries(), ElementsAre("firebase.defaultApp", "dynamicLinks.diagnostics completion=none"));
  auto loaded = bridge->plugin("DynamicLinksPlugin");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pluginId(), "DynamicLinksPlugin");
  EXPECT_EQ(loaded->pluginName(), "DynamicLinksPlugin");
  ASSERT_TRUE(bridge->addListener("DynamicLinksPlugin", "deepLinkOpen"));
  ASSERT_TRUE(loaded->hasListeners("deepLinkOpen"));
  trace.clear();

  // removeAllListeners comes from the base class. It clears the listener, and its return kind
  // "none" means no answer is recorded.
  bridge->call("DynamicLinksPlugin", "removeAllListeners", nlohmann::json::object(), responder());
  // Return kind "none": no answer reaches the web content, and nothing of the plugin's own ran.
  EXPECT_THAT(entries(), IsEmpty());
  EXPECT_THAT(answers(), IsEmpty());
  EXPECT_FALSE(loaded->hasListeners("deepLinkOpen"));
}

// Only table methods are callable from web content. handleLink and load are rejected as not
// implemented, while createDynamicLink resolves with the long URL and asks for no shortening.
TEST_F(DynamicLinksPluginStartUp, TheBridgeServesTheLinkMethodsButNotTheHandlers) {
  bridge->loadPlugins();
  trace.clear();
  bridge->call("DynamicLinksPlugin", "createDynamicLink",
               {{"uri", "https://example.com/page"}, {"domainUriPrefix", "https://korvane.page.link"}}, responder());
  bridge->call("DynamicLinksPlugin", "handleLink", nlohmann::json::object(), responder());
  bridge->call("DynamicLinksPlugin", "load", nlohmann::json::object(), responder());
  EXPECT_THAT(entries(),
              ElementsAre("out: The long URL is: https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fpage",
                          "resolve {\"value\":\"https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fpage\"}",
                          "reject DynamicLinksPlugin.handleLink() is not implemented code=none data=null error=none",
                          "reject DynamicLinksPlugin.load() is not implemented code=none data=null error=none"));
}

// Events reach web content under the plugin name, after registration through the bridge rather
// than directly on the plugin.
TEST_F(DynamicLinksPluginStartUp, EventsGoToTheWebContentUnderThePluginName) {
  bridge->loadPlugins();
  ASSERT_TRUE(bridge->addListener("DynamicLinksPlugin", "deepLinkOpen"));
  links.customSchemeAnswer = std::make_shared<dynamiclinks::DynamicLink>(url("https://example.com/page"));
  openURL("com.korvane.app://google/link/?deep_link_id=x");
  auto events = web.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].pluginName, "DynamicLinksPlugin");
}

}  // namespace
}  // namespace plugin_tests
