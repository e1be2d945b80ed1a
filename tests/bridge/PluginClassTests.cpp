/*
 * Tests PluginClass registration into the shared PluginRegistry. A declared method table is
 * checked on construction: naming one method twice, or naming removeAllListeners, is refused with
 * a std::logic_error. A class name that is already registered is refused the same way. A refusal
 * leaves the registry's class names unchanged. The static registration shows the table that
 * methods() answers: the declared methods in order, then the base's removeAllListeners of kind
 * none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bridge/Plugin.h"

namespace {

constexpr auto promise = bridge::PluginReturnType::promise;
constexpr auto none = bridge::PluginReturnType::none;

class TablePlugin final : public bridge::Plugin, public bridge::BridgedPlugin {
 public:
  using bridge::Plugin::Plugin;
  std::string identifier() const override { return "com.korvane.test.Table"; }
  std::string jsName() const override { return "Table"; }
  // Empty, because these tests look only at the declared table and never dispatch a call.
  std::vector<bridge::PluginMethod> pluginMethods() const override { return {}; }
  void first(const std::shared_ptr<bridge::PluginCall>&) {}
  void second(const std::shared_ptr<bridge::PluginCall>&) {}
};

using Declarations = std::initializer_list<bridge::PluginClass<TablePlugin>::Declaration>;

// Registered during static initialisation, so "TablePlugin" is already taken when the tests below
// run.
const bridge::PluginClass<TablePlugin> registration{"TablePlugin", {{"first", &TablePlugin::first, promise}}};

// Collects the class names in registry order, for before-and-after comparison.
std::vector<std::string> registeredClassNames() {
  std::vector<std::string> names;
  for (const auto& entry : bridge::PluginRegistry::shared().entries()) names.push_back(entry.className);
  return names;
}

// A table that would be half-used (one name served by one member and listed twice, or the
// base's method shadowed in one list and not the other) is refused whole: nothing of the class
// is registered, in any build.
TEST(PluginClass, ATableThatNamesAMethodTwiceOrTheBasesOwnIsRefused) {
  struct Case {
    const char* what;
    Declarations methods;
    const char* message;
  };
  const Case cases[] = {
      {"the same member twice",
       {{"first", &TablePlugin::first, promise}, {"first", &TablePlugin::first, promise}},
       "the method table of TablePlugin names first twice"},
      {"one name, two members and kinds",
       {{"first", &TablePlugin::first, promise},
        {"second", &TablePlugin::second, promise},
        {"first", &TablePlugin::second, none}},
       "the method table of TablePlugin names first twice"},
      {"the base's method",
       {{"first", &TablePlugin::first, promise}, {"removeAllListeners", &TablePlugin::second, none}},
       "the method table of TablePlugin names removeAllListeners, which the base serves"},
  };
  const std::vector<std::string> before = registeredClassNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The name is already registered, yet each expected message concerns the table, so the table
      // is checked before the class name.
      bridge::PluginClass<TablePlugin> refused("TablePlugin", c.methods);
      ADD_FAILURE() << "the table was taken";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // Compared after every case, so a partial registration by any one of them would show.
    EXPECT_EQ(registeredClassNames(), before);
  }
}

TEST(PluginClass, TheTableListsTheClassesMethodsInOrderThenTheBases) {
  EXPECT_EQ(registration.methods(),
            (std::vector<bridge::PluginMethod>{{"first", promise}, {"removeAllListeners", none}}));
}

TEST(PluginClass, AClassNameRegistersOnce) {
  const std::vector<std::string> before = registeredClassNames();
  // The table itself is valid here, so the refusal can come only from the repeated class name.
  EXPECT_THROW(bridge::PluginClass<TablePlugin>("TablePlugin", {{"second", &TablePlugin::second, promise}}),
               std::logic_error);
  EXPECT_EQ(registeredClassNames(), before);
}

}  // namespace
