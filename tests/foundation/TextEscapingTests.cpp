/*
 * Tests the escaping used to echo text. escapedText and appendEscapedText keep well-formed UTF-8
 * that has no controls as it is, put a backslash before quotes and backslashes, escape controls,
 * and turn each maximal ill-formed subpart into one U+FFFD. quotedInput wraps the escaped text in
 * double quotes, using a different escape form for controls, and cuts it like cutForEcho: at most
 * 200 bytes, ending on a whole sequence, followed by "..." when cut. Tables of Case values go
 * through expectEscaped, which labels each failure with its case name.
 */
#include "platform/foundation/TextEscaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using foundation::appendEscapedText;
using foundation::cutForEcho;
using foundation::escapedText;
using foundation::quotedInput;

// U+FFFD as UTF-8.
const std::string R = "\xEF\xBF\xBD";

// One row: a label for failure messages, the input, and the exact escaped output.
struct Case {
  const char* name;
  std::string text;
  std::string escaped;
};

void expectEscaped(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Failures inside the loop report which case they came from.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapedText(c.text), c.escaped);
  }
}

// The rows sit at the edges of each sequence length and around the ranges that are excluded, so an
// off-by-one in a bound would fail here.
TEST(TextEscaping, WellFormedTextWithoutControlsIsKeptAsItIs) {
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ASCII", "Domain korvane.page.link is fine ~!", "Domain korvane.page.link is fine ~!"},
      {"two bytes", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"no-break space, the first after C1", "\xC2\xA0", "\xC2\xA0"},
      {"three bytes, lowest", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"three bytes, euro", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"first after the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"the replacement character itself", R, R},
      {"four bytes, lowest", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"four bytes, emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"four bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"line and paragraph separators are no controls", "\xE2\x80\xA8\xE2\x80\xA9", "\xE2\x80\xA8\xE2\x80\xA9"},
  };
  expectEscaped(cases);
}

TEST(TextEscaping, QuotesBackslashesAndControlsAreEscaped) {
  const std::vector<Case> cases = {
      {"double quote", "say \"hi\"", "say \\\"hi\\\""},
      {"backslash", "a\\b", "a\\\\b"},
      {"an escape that is already there", "\\n", "\\\\n"},
      {"named controls", std::string("\0\t\n\r", 4), "\\0\\t\\n\\r"},
      {"other C0 controls", "\x01\x07\x1B\x1F", "\\u{1}\\u{7}\\u{1b}\\u{1f}"},
      {"terminal colour", "\x1B[31mred", "\\u{1b}[31mred"},
      {"DEL", "\x7F", "\\u{7f}"},
      {"C1 controls, NEL and CSI", "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F", "\\u{80}\\u{85}\\u{9b}\\u{9f}"},
  };
  expectEscaped(cases);
}

// A lead byte with the continuations that can still follow it counts as one subpart, however early
// it ends; a byte that can't continue the sequence where it stands counts alone. So a truncated
// lead plus its continuations gives one replacement, while overlong, surrogate and too-high forms
// fail at their second byte and give one per byte.
TEST(TextEscaping, EachMaximalIllFormedSubpartBecomesOneReplacementCharacter) {
  const std::vector<Case> cases = {
      {"0xFF", "\xFF", R},
      {"0xFE and 0xFF", "\xFE\xFF", R + R},
      {"lone continuation",
       "a\x80"
       "b",
       "a" + R + "b"},
      {"two lone continuations", "\x80\xBF", R + R},
      {"truncated two-byte at the end", "ab\xC3", "ab" + R},
      {"truncated three-byte at the end", "\xE2\x82", R},
      {"truncated four-byte at the end", "\xF0\x9F\x98", R},
      {"truncated three-byte before ASCII",
       "\xE2\x82"
       "a",
       R + "a"},
      {"truncated four-byte before a lead", "\xF0\x9F\xC3\xA9", R + "\xC3\xA9"},
      {"overlong two-byte slash", "\xC0\xAF", R + R},
      {"overlong two-byte, C1 lead", "\xC1\xBF", R + R},
      {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
      {"overlong four-byte", "\xF0\x80\x80\xAF", R + R + R + R},
      {"high surrogate", "\xED\xA0\x80", R + R + R},
      {"low surrogate", "\xED\xBF\xBF", R + R + R},
      {"past U+10FFFF, F4 lead", "\xF4\x90\x80\x80", R + R + R + R},
      {"past U+10FFFF, F5 lead", "\xF5\x80\x80\x80", R + R + R + R},
      {"too many continuations", "\xC3\xA9\xA9", "\xC3\xA9" + R},
      // The standard's own example of the practice.
      {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
  };
  expectEscaped(cases);
}

// A control byte ends an unfinished sequence: the partial sequence becomes one replacement, and
// the control is then escaped on its own, so a line feed never disappears into replaced bytes.
TEST(TextEscaping, IllFormedBytesNextToControlsAreReplacedAndEscapedApart) {
  const std::vector<Case> cases = {
      {"0xFF then a line feed", "\xFF\nevil.example", R + "\\nevil.example"},
      {"a line feed cuts a sequence short", "\xE2\x82\n", R + "\\n"},
      {"NUL cuts a sequence short", std::string("\xF0\x9F\0x", 4), R + "\\0x"},
      {"escape, lone continuation, quote", "\x1B\x80\"", "\\u{1b}" + R + "\\\""},
      {"C1 control after a truncated lead", "\xC3\xC2\x85", R + "\\u{85}"},
  };
  expectEscaped(cases);
}

TEST(TextEscaping, AppendKeepsWhatIsAlreadyThere) {
  std::string out = "Optional(\"";
  // Escaping starts after the existing prefix, which is left untouched.
  appendEscapedText(out, "\xFF\"");
  EXPECT_EQ(out, "Optional(\"" + R + "\\\"");
}

TEST(TextEscaping, EchoedInputIsQuotedEscapedAndCut) {
  struct Echo {
    std::string text;
    std::string echoed;
  };
  const std::string ascii200(200, 'a');
  std::string accented;  // 'é' is two bytes: byte 200 starts one, byte 201 continues it
  for (int i = 0; i < 110; ++i) accented += "\xc3\xa9";
  // 200 bytes fit uncut; 201 are cut back to 200 plus "...". With the one-byte 'x' in front, each
  // pair starts at an odd index, so the pair starting at index 199 would run past 200 bytes; the
  // cut keeps 199: 'x' plus 198 bytes of pairs.
  const std::vector<Echo> cases = {
      {"", "\"\""},
      {"jump", "\"jump\""},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"a\nb\rc\td\x01\x1f", R"("a\nb\rc\td\u0001\u001f")"},
      {"korvane \xc3\xa9t\xc3\xa9", "\"korvane \xc3\xa9t\xc3\xa9\""},
      {ascii200, "\"" + ascii200 + "\""},
      {ascii200 + "b", "\"" + ascii200 + "...\""},
      {accented, "\"" + accented.substr(0, 200) + "...\""},
      {"x" + accented, "\"x" + accented.substr(0, 198) + "...\""},
      {std::string(1 << 20, 'z'), "\"" + std::string(200, 'z') + "...\""},
      // Ill-formed UTF-8 is replaced, as in the platform's form, never passed through.
      {"a\xff\xc3(b", "\"a\xef\xbf\xbd\xef\xbf\xbd(b\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Echo& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(quotedInput(c.text), c.echoed);
  }
}

TEST(TextEscaping, CutForEchoKeepsTwoHundredBytesOnAWholeSequence) {
  std::string accented;
  for (int i = 0; i < 110; ++i) accented += "\xc3\xa9";
  EXPECT_EQ(cutForEcho("jump"), "jump");
  EXPECT_EQ(cutForEcho(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(cutForEcho(std::string(201, 'a')), std::string(200, 'a') + "...");
  // Same cut as quotedInput, without the quotes or escaping.
  EXPECT_EQ(cutForEcho("x" + accented), "x" + accented.substr(0, 198) + "...");
}

}  // namespace
