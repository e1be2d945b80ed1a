/*
 * Tests Value, a value of one kind out of null, bool, integer, double, text, URL, dictionary,
 * array or object. Each getter answers a pointer only for its own kind. Equality needs the same
 * kind as well as the same content, so in these cases a URL differs from its text and an integer
 * from a bool or a double. Objects compare by the pointer they hold. valueFromJSON keeps JSON
 * strings as text at every level. nestedDeeperThan measures array and object nesting, with a
 * default limit of 512, even at depths that recursion could not reach.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JSONDepth.h"
#include "platform/foundation/JSONValue.h"
#include "tests/support/TestURL.h"

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Object;
using foundation::Value;

using support::url;

TEST(Value, URLIsNotText) {
  Value value(url("https://korvane.page.link/abc"));
  // A URL is its own kind, so asking for text answers nothing.
  EXPECT_EQ(value.text(), nullptr);
  ASSERT_NE(value.url(), nullptr);
  EXPECT_EQ(value.url()->absoluteString(), "https://korvane.page.link/abc");
}

TEST(Value, TextThatReadsAsAURLIsNoURL) {
  Value value("https://korvane.page.link/abc");
  EXPECT_EQ(value.url(), nullptr);
  ASSERT_NE(value.text(), nullptr);
  EXPECT_EQ(*value.text(), "https://korvane.page.link/abc");
}

TEST(Value, ConditionalGettersAnswerOnlyTheirKind) {
  Value null;
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.text(), nullptr);
  EXPECT_EQ(null.url(), nullptr);
  EXPECT_EQ(null.dictionary(), nullptr);

  Value flag(true);
  EXPECT_FALSE(flag.isNull());
  ASSERT_NE(flag.getIf<bool>(), nullptr);
  EXPECT_TRUE(*flag.getIf<bool>());
  EXPECT_EQ(flag.getIf<std::int64_t>(), nullptr);  // a bool is no number

  // An unsigned argument is stored as the int64 kind.
  Value number(7u);
  ASSERT_NE(number.getIf<std::int64_t>(), nullptr);
  EXPECT_EQ(*number.getIf<std::int64_t>(), 7);
  EXPECT_EQ(number.getIf<double>(), nullptr);
  EXPECT_EQ(number.getIf<bool>(), nullptr);

  Value dictionary(Dictionary{{"url", url("https://a.example/")}});
  ASSERT_NE(dictionary.dictionary(), nullptr);
  EXPECT_EQ(dictionary.text(), nullptr);
  ASSERT_EQ(dictionary.dictionary()->count("url"), 1u);
  EXPECT_NE(dictionary.dictionary()->at("url").url(), nullptr);

  Value array(Array{1, "two"});
  EXPECT_EQ(array.dictionary(), nullptr);
  ASSERT_NE(array.getIf<Array>(), nullptr);
  EXPECT_EQ(array.getIf<Array>()->size(), 2u);
}

TEST(Value, EqualOnlyForTheSameKindAndContent) {
  // The default and nullptr both make the null kind.
  EXPECT_EQ(Value(), Value(nullptr));
  // int and int64_t land in the same kind, so they compare equal.
  EXPECT_EQ(Value(3), Value(std::int64_t{3}));
  EXPECT_NE(Value(3), Value(3.0));
  EXPECT_NE(Value(1), Value(true));
  EXPECT_NE(Value("https://a.example/"), Value(url("https://a.example/")));
  EXPECT_EQ(Value(url("https://a.example/")), Value(url("https://a.example/")));
  // Dictionaries compare by key, whatever the order they were written in; arrays compare in order.
  EXPECT_EQ(Value(Dictionary{{"a", 1}, {"b", "x"}}), Value(Dictionary{{"b", "x"}, {"a", 1}}));
  EXPECT_NE(Value(Dictionary{{"a", 1}}), Value(Dictionary{{"a", 2}}));
  EXPECT_NE(Value(Array{1, 2}), Value(Array{2, 1}));
}

TEST(Value, ObjectsAreComparedByIdentity) {
  auto thing = std::make_shared<int>(1);
  auto twin = std::make_shared<int>(1);
  // The same pointer with the same name makes equal Values; an equal int in another allocation
  // doesn't.
  Value a(Object(thing, "Thing"));
  Value sameObject(Object(thing, "Thing"));
  Value otherObject(Object(twin, "Thing"));
  EXPECT_EQ(a, sameObject);
  EXPECT_NE(a, otherObject);
}

TEST(Value, DebugDescriptionTellsURLFromText) {
  EXPECT_NE(Value(url("https://a.example/")).debugDescription(), Value("https://a.example/").debugDescription());
}

TEST(Value, FromJSONKeepsTextAsTextAndEveryLevel) {
  // The "url" string stays text even though it reads as a URL.
  auto json = nlohmann::json::parse(R"({"url": "https://a.example/", "n": [1, 2.5, true, null, {"k": "v"}]})");
  Value expected(
      Dictionary{{"url", "https://a.example/"}, {"n", Array{1, 2.5, true, Value(), Dictionary{{"k", "v"}}}}});
  EXPECT_EQ(foundation::valueFromJSON(json), expected);
}

// For example, nestedArrays(3) is "[[[]]]", three levels deep.
std::string nestedArrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JSONDepth, EachArrayOrObjectIsOneLevel) {
  struct Case {
    std::string json;
    size_t depth;
  };
  const std::vector<Case> cases = {
      {"5", 0},
      {R"("text")", 0},
      {"[]", 1},
      {"{}", 1},
      {"[1, 2]", 1},
      {"[[1]]", 2},
      {R"({"a": {"b": []}})", 3},
      {"[[], [[]], []]", 3},                     // the deepest in the middle
      {R"({"a": [], "b": [[[]]], "c": 1})", 4},  // the deepest after a shallow one
      {nestedArrays(512), 512},
      {R"({"a": )" + nestedArrays(511) + "}", 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 40));
    auto value = nlohmann::json::parse(c.json);
    // False at the depth and true one below it pin the measured depth exactly.
    EXPECT_FALSE(foundation::nestedDeeperThan(value, c.depth));
    if (c.depth > 0) {
      EXPECT_TRUE(foundation::nestedDeeperThan(value, c.depth - 1));
    }
  }
}

TEST(JSONDepth, TheLimitIsFiveHundredAndTwelve) {
  EXPECT_FALSE(foundation::nestedDeeperThan(nlohmann::json::parse(nestedArrays(512))));
  EXPECT_TRUE(foundation::nestedDeeperThan(nlohmann::json::parse(nestedArrays(513))));
}

// Parsing, measuring and destroying such a value use no stack per level.
TEST(JSONDepth, AHundredThousandLevelsAreMeasuredWithoutRecursion) {
  auto value = nlohmann::json::parse(R"({"options": )" + nestedArrays(100000) + "}");
  EXPECT_TRUE(foundation::nestedDeeperThan(value));
  // The object plus 100000 arrays make 100001 levels, so 99999 is exceeded and 100001 is not.
  EXPECT_TRUE(foundation::nestedDeeperThan(value, 99999));
  EXPECT_FALSE(foundation::nestedDeeperThan(value, 100001));
  // On a thread of its own too, whose path starts empty.
  bool deeper = false;
  std::thread([&] { deeper = foundation::nestedDeeperThan(value); }).join();
  EXPECT_TRUE(deeper);
}

}  // namespace
