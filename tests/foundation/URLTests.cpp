/*
 * Tests URL. fromString accepts only text that parses as a URI reference, relative ones included,
 * keeps it exactly as written, and answers its components through parts(). fromComposedString
 * takes text that is built rather than read, and the result must equal the same text parsed. The
 * other tests check that a URL owns its text: a copy or move answers from its own storage, a
 * moved-from URL reads as empty and can be assigned again, and changing the caller's string
 * afterwards changes nothing.
 */
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using foundation::URL;

TEST(URL, EmptyTextIsNoURL) { EXPECT_FALSE(URL::fromString("").has_value()); }

TEST(URL, TextThatIsNoURIReferenceIsNoURL) {
  // Each row breaks the reference grammar in a different place: a blank, a bad percent escape, an
  // unclosed IP literal, a control, angle brackets, or a second '#'.
  const std::vector<std::string> texts = {
      "a b",  // a blank is never allowed
      "https://korvane.page.link/a b",
      "https://exa mple.com/",
      "%zz",  // a broken percent escape
      "https://korvane.page.link/%4",
      "https://[::1/",  // an unclosed IP literal
      "https://korvane.page.link/\x01",
      "<https://korvane.page.link/>",
      "https://korvane.page.link/#a#b",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(URL::fromString(text).has_value());
  }
}

TEST(URL, URIReferenceIsKeptAsWritten) {
  // Relative references are URI references too; nothing is resolved or normalised.
  const std::vector<std::string> texts = {
      "https://korvane.page.link/abc?link=https%3A%2F%2Fexample.com#top",
      "HTTPS://Korvane.PAGE.link/%7euser/./x/../y",
      "com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fexample.com",
      "mailto:someone@example.com",
      "relative/path?x=1",
      "/absolute/path",
      "?only=query",
      "#fragment",
      "//host.example/path",
      "https://korvane.page.link/?q=a+b",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto url = URL::fromString(text);
    ASSERT_TRUE(url.has_value());
    // Text and description both come back byte for byte, even with mixed case and dot segments.
    EXPECT_EQ(url->absoluteString(), text);
    EXPECT_EQ(url->description(), text);
  }
}

TEST(URL, PartsAreThoseOfTheText) {
  auto url = URL::fromString("https://korvane.page.link/abc?link=x#f");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->parts().scheme(), "https");
  EXPECT_EQ(url->parts().host(), "korvane.page.link");
  EXPECT_EQ(url->parts().encoded_path(), "/abc");
  EXPECT_EQ(url->parts().encoded_query(), "link=x");
  // The query and fragment come without their '?' and '#' delimiters.
  EXPECT_EQ(url->parts().encoded_fragment(), "f");
}

TEST(URL, CopiesOutliveTheOriginal) {
  std::optional<URL> copy;
  {
    auto original = URL::fromString("https://korvane.page.link/short");
    ASSERT_TRUE(original.has_value());
    // The copy is made, then the original is destroyed at the end of the scope; the copy's parts
    // must still answer.
    copy = *original;
  }
  EXPECT_EQ(copy->absoluteString(), "https://korvane.page.link/short");
  EXPECT_EQ(copy->parts().encoded_path(), "/short");
}

TEST(URL, EqualWhenTheTextIsTheSame) {
  EXPECT_EQ(URL::fromString("https://a.example/x"), URL::fromString("https://a.example/x"));
  // Paths compare case-sensitively; equality is by the exact text.
  EXPECT_NE(URL::fromString("https://a.example/x"), URL::fromString("https://a.example/X"));
}

TEST(URL, MovingHandsTheTextOverAndLeavesTheSourceEmpty) {
  auto source = URL::fromString("https://korvane.page.link/moved");
  ASSERT_TRUE(source.has_value());
  const URL kept = *source;
  URL moved = std::move(*source);
  EXPECT_EQ(source->absoluteString(), "");  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(source->description(), "");
  // The moved-from parts view is an empty buffer with no scheme.
  EXPECT_EQ(source->parts().buffer(), "");
  EXPECT_FALSE(source->parts().has_scheme());
  // A moved-from URL takes a value again.
  *source = kept;
  EXPECT_EQ(source->absoluteString(), "https://korvane.page.link/moved");
  source.reset();
  URL assigned = kept;
  // Move assignment over a URL that already holds a value.
  assigned = std::move(moved);
  EXPECT_EQ(moved.absoluteString(), "");  // NOLINT(bugprone-use-after-move)
  for (const URL* u : {&kept, static_cast<const URL*>(&assigned)}) {
    EXPECT_EQ(u->absoluteString(), "https://korvane.page.link/moved");
    EXPECT_EQ(u->parts().encoded_path(), "/moved");
  }
}

TEST(URL, ComposedTextAnswersAsTheSameTextParsed) {
  const std::string text = "https://korvane.page.link/app/?link=https%3A%2F%2Fexample.com%2Fa&apn=p#";
  std::optional<URL> composed = URL::fromComposedString(text);
  const URL copy = *composed;
  // The original is destroyed before any check, so the copy can only answer from its own text.
  composed.reset();
  const auto parsed = URL::fromString(text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(copy, *parsed);
  EXPECT_EQ(copy.description(), text);
  EXPECT_EQ(copy.parts().buffer(), text);
  EXPECT_EQ(copy.parts().host(), parsed->parts().host());
  EXPECT_EQ(copy.parts().encoded_path(), "/app/");
  EXPECT_EQ(copy.parts().encoded_query(), parsed->parts().encoded_query());
  // The trailing '#' gives a fragment that is empty but present.
  EXPECT_TRUE(copy.parts().has_fragment());
}

TEST(URL, KeepsItsOwnTextAndPartsWhateverBecomesOfTheCallersText) {
  // Short and long, as a text may be kept within its string or apart from it.
  for (std::string given : {std::string("https://k.io/a?b"),
                            std::string("https://korvane.page.link/?link=https%3A%2F%2Fexample.com%2Fa%2Fb%2Fc")}) {
    const std::string written = given;
    SCOPED_TRACE(written);
    auto url = URL::fromString(given);
    ASSERT_TRUE(url.has_value());
    const std::string query(url->parts().encoded_query());
    // The caller's buffer is overwritten, emptied and released, so any view still pointing into it
    // would read wrong bytes.
    given.assign(given.size(), 'x');
    given.clear();
    given.shrink_to_fit();
    std::optional<URL> copy = *url;
    url.reset();
    EXPECT_EQ(copy->absoluteString(), written);
    EXPECT_EQ(copy->parts().buffer(), written);
    EXPECT_EQ(copy->parts().encoded_query(), query);
  }
}

}  // namespace
