/*
 * Tests the bridge against a recording web content. It covers loadPlugins creating and loading
 * registered plugin classes, dispatch of calls through a plugin's method table, and rejects for
 * anything not both listed and registered. It also covers the options depth limit, answers from
 * methods of kind none that never reach the caller, and listener and event delivery. One plugin
 * class is registered at static initialisation with a table that deliberately differs from its
 * pluginMethods(). The plugin writes to a static trace that SetUp and TearDown clear, separate
 * from each test's own trace of responder answers and events.
 */
#include "platform/bridge/Bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/WorkQueue.h"
#include "tests/support/RecordingResponder.h"
#include "tests/support/RecordingWebContent.h"
#include "tests/support/Trace.h"

namespace {

using nlohmann::json;
using support::Trace;
constexpr auto promise = bridge::PluginReturnType::promise;
constexpr auto none = bridge::PluginReturnType::none;

// What the test plugin does at load, seen by the tests. Only the main thread touches it.
Trace& pluginTrace() {
  // A function-local static, so it exists before any plugin loads and is shared by every test; the
  // fixture clears it around each one.
  static Trace trace;
  return trace;
}

// A plugin with one method of each kind the bridge meets: answered through the call, answered
// to nobody, registered but left out of the table, and listed in the table with nothing behind.
class BridgeTestPlugin final : public bridge::Plugin, public bridge::BridgedPlugin {
 public:
  using bridge::Plugin::Plugin;

  std::string identifier() const override { return "com.korvane.test.BridgeTest"; }
  std::string jsName() const override { return "BridgeTest"; }
  // The list the bridge dispatches by: "ghost" has no registered member, "hidden" is registered
  // but missing here, and "removeAllListeners" is left for the base to serve.
  std::vector<bridge::PluginMethod> pluginMethods() const override {
    return {{"echo", bridge::PluginReturnType::promise},  {"fail", bridge::PluginReturnType::promise},
            {"quiet", bridge::PluginReturnType::none},    {"later", bridge::PluginReturnType::none},
            {"ghost", bridge::PluginReturnType::promise}, {"removeAllListeners", bridge::PluginReturnType::promise}};
  }

  void load() override {
    // Records whether the owning bridge is already set and already finds this plugin under
    // "BridgeTest", which shows that registration precedes load.
    auto own = bridge();
    pluginTrace().add(std::string("load bridge=") + (own ? "some" : "none") +
                      " registered=" + (own && own->plugin("BridgeTest").get() == this ? "yes" : "no"));
  }

  void echo(const std::shared_ptr<bridge::PluginCall>& call) {
    // getString answers null for an absent or non-text option, which this method reports as
    // "(none)".
    const std::string* value = call->getString("value");
    call->resolve({{"value", value != nullptr ? *value : "(none)"}});
  }
  void fail(const std::shared_ptr<bridge::PluginCall>& call) { call->reject("Unable to do it", "E_FAIL"); }
  void quiet(const std::shared_ptr<bridge::PluginCall>& call) {
    pluginTrace().add("quiet ran");
    // A missing "reject" defaults to false, so the call resolves.
    if (call->options().value("reject", false)) {
      call->reject("refused");
    } else {
      call->resolve({{"value", "unseen"}});
    }
  }
  // Answers on the platform's worker, as a plugin that waits for a service does.
  void later(const std::shared_ptr<bridge::PluginCall>& call) {
    // The call is captured by shared_ptr, so it outlives this method until the worker answers it.
    foundation::WorkQueue::platform().async([call] { call->resolve({{"value", "unseen"}}); });
  }
  void hidden(const std::shared_ptr<bridge::PluginCall>& call) { call->resolve({{"value", "hidden"}}); }
};

// The table the plugin answers differs from this declaration on purpose (see pluginMethods()),
// so that the bridge meets each kind of mismatch.
const bridge::PluginClass<BridgeTestPlugin> registration{"BridgeTestPlugin",
                                                         {{"echo", &BridgeTestPlugin::echo, promise},
                                                          {"fail", &BridgeTestPlugin::fail, promise},
                                                          {"quiet", &BridgeTestPlugin::quiet, none},
                                                          {"later", &BridgeTestPlugin::later, none},
                                                          {"hidden", &BridgeTestPlugin::hidden, promise}}};

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { pluginTrace().clear(); }
  void TearDown() override { pluginTrace().clear(); }

  Trace trace;
  // Built after trace and given its address; host is built after web and is destroyed before both.
  support::RecordingWebContent web{&trace};
  std::shared_ptr<bridge::Bridge> host = std::make_shared<bridge::Bridge>(web);
};

TEST_F(BridgeTest, LoadPluginsCreatesEachRegisteredClassAndLoadsIt) {
  EXPECT_EQ(host->plugin("BridgeTest"), nullptr);
  host->loadPlugins();

  auto plugin = host->plugin("BridgeTest");
  ASSERT_NE(plugin, nullptr);
  EXPECT_NE(dynamic_cast<BridgeTestPlugin*>(plugin.get()), nullptr);
  // The plugin's bridge is the very shared object the test holds, not a copy.
  EXPECT_EQ(plugin->bridge(), host);
  EXPECT_EQ(pluginTrace().entries(), (std::vector<std::string>{"load bridge=some registered=yes"}));
  // Plugins are found by the name the web content uses, not by their class name.
  EXPECT_EQ(host->plugin("BridgeTestPlugin"), nullptr);
}

TEST_F(BridgeTest, BridgeOwnsItsPlugins) {
  host->loadPlugins();
  std::weak_ptr<bridge::Plugin> watch = host->plugin("BridgeTest");
  EXPECT_FALSE(watch.expired());
  // The test holds no other strong reference, so dropping the bridge must destroy the plugin it
  // owns.
  host.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(BridgeTest, CallIsServedThroughTheMethodTable) {
  host->loadPlugins();
  // Each responder's tag starts its trace entries, which matches every answer to its call.
  host->call("BridgeTest", "echo", {{"value", "hello"}}, support::recordingResponder(trace, "1"));
  host->call("BridgeTest", "fail", json::object(), support::recordingResponder(trace, "2"));
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{R"(1 resolve {"value":"hello"})",
                                                       "2 reject Unable to do it code=E_FAIL data=null error=none"}));
}

TEST_F(BridgeTest, WhatIsNotInTheTableIsNotImplemented) {
  struct Case {
    const char* plugin;
    const char* method;
    const char* message;
  };
  // A call needs the plugin's web name, a method listed in pluginMethods() and a registered
  // member. Names are matched exactly, so "Echo" fails. Any miss gives the same reject naming
  // plugin and method.
  const std::vector<Case> cases = {
      // registered, not listed
      {"BridgeTest", "hidden", "reject BridgeTest.hidden() is not implemented code=none data=null error=none"},
      // listed, nothing behind
      {"BridgeTest", "ghost", "reject BridgeTest.ghost() is not implemented code=none data=null error=none"},
      {"BridgeTest", "", "reject BridgeTest.() is not implemented code=none data=null error=none"},
      {"BridgeTest", "Echo", "reject BridgeTest.Echo() is not implemented code=none data=null error=none"},
      {"Nowhere", "echo", "reject Nowhere.echo() is not implemented code=none data=null error=none"},
      {"BridgeTestPlugin", "echo", "reject BridgeTestPlugin.echo() is not implemented code=none data=null error=none"},
  };
  host->loadPlugins();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + "." + c.method);
    // Cleared per case, so each case expects exactly one entry.
    trace.clear();
    host->call(c.plugin, c.method, json::object(), support::recordingResponder(trace));
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{c.message}));
  }
  EXPECT_EQ(pluginTrace().entries().size(), 1u);  // only the load: no method of its own ran
}

// Whatever calls the bridge, options nested past the limit never reach a plugin, which could
// copy or write them out one level at a time.
TEST_F(BridgeTest, OptionsNestedTooDeepNeverReachThePlugin) {
  // Builds {"value": [[...]]} with depth arrays; in the expectations, 511 is the deepest accepted
  // and 512 or more is refused.
  auto nested = [](size_t depth) {
    return json::parse(R"({"value": )" + std::string(depth, '[') + std::string(depth, ']') + "}");
  };
  host->loadPlugins();
  host->call("BridgeTest", "echo", nested(100000), support::recordingResponder(trace, "1"));
  host->call("BridgeTest", "echo", nested(512), support::recordingResponder(trace, "2"));
  // Accepted, but the value is an array rather than text, so echo answers "(none)".
  host->call("BridgeTest", "echo", nested(511), support::recordingResponder(trace, "3"));
  // quiet is of kind none, so even its refusal reaches nobody; the plugin trace shows that it
  // never ran.
  host->call("BridgeTest", "quiet", nested(512), support::recordingResponder(trace, "4"));
  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{
                "1 reject BridgeTest.echo(): the options are nested deeper than 512 code=none data=null error=none",
                "2 reject BridgeTest.echo(): the options are nested deeper than 512 code=none data=null error=none",
                R"x(3 resolve {"value":"(none)"})x"}));
  EXPECT_EQ(pluginTrace().entries().size(), 1u);  // only the load: the quiet call never ran
}

TEST_F(BridgeTest, CallBeforeThePluginsAreLoadedIsNotImplemented) {
  host->call("BridgeTest", "echo", json::object(), support::recordingResponder(trace));
  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{"reject BridgeTest.echo() is not implemented code=none data=null error=none"}));
}

TEST_F(BridgeTest, AnswerOfAMethodThatReturnsNothingNeverReachesTheWebContent) {
  host->loadPlugins();
  host->call("BridgeTest", "quiet", json::object(), support::recordingResponder(trace));
  host->call("BridgeTest", "quiet", {{"reject", true}}, support::recordingResponder(trace));
  host->call("BridgeTest", "later", json::object(), support::recordingResponder(trace));
  // Waits for later's answer on the worker, so the empty trace also covers that answer.
  foundation::WorkQueue::platform().waitUntilIdle();

  EXPECT_TRUE(trace.entries().empty());
  EXPECT_EQ(pluginTrace().entries().size(), 3u);  // the load and both quiet calls ran
}

TEST_F(BridgeTest, RemoveAllListenersIsServedByTheBase) {
  host->loadPlugins();
  auto plugin = host->plugin("BridgeTest");
  ASSERT_NE(plugin, nullptr);
  // With no "held" listener yet, retaining keeps the event; it is delivered only when a listener
  // is added below.
  plugin->notifyListeners("held", {{"n", 1}}, true);
  ASSERT_TRUE(host->addListener("BridgeTest", "live"));

  host->call("BridgeTest", "removeAllListeners", json::object(), support::recordingResponder(trace));
  // The "live" listener was removed by the call above, so this event reaches no web content.
  plugin->notifyListeners("live", {{"n", 2}}, false);
  ASSERT_TRUE(host->addListener("BridgeTest", "held"));

  EXPECT_EQ(trace.entries(),
            (std::vector<std::string>{"resolve {}", "event " + plugin->pluginName() + R"(.held {"n":1})"}));
}

TEST_F(BridgeTest, AddListenerReachesThePluginAndIsRefusedForAnUnknownOne) {
  host->loadPlugins();
  EXPECT_FALSE(host->addListener("Nowhere", "e"));
  EXPECT_TRUE(host->addListener("BridgeTest", "e"));
  EXPECT_TRUE(host->plugin("BridgeTest")->hasListeners("e"));
}

TEST_F(BridgeTest, EventsReachTheBridgesWebContent) {
  host->loadPlugins();
  ASSERT_TRUE(host->addListener("BridgeTest", "e"));
  auto plugin = host->plugin("BridgeTest");
  // Sent from another thread and joined before the check, so the entry is in the trace when it is
  // read.
  std::thread sender([plugin] { plugin->notifyListeners("e", {{"n", 1}}, false); });
  sender.join();
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"event " + plugin->pluginName() + R"(.e {"n":1})"}));
  // webContent() answers the object given to the constructor, not a copy.
  EXPECT_EQ(&host->webContent(), &web);
}

}  // namespace
