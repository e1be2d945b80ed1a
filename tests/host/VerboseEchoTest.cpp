// The --verbose lines that echo a platform value (launch options, an opened URL's source
// application and annotation, a notification's object): whatever the value's texts and keys
// hold, each call writes exactly one line, and the text comes out escaped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/facebook/FacebookSDK.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "tests/support/CapturedOutput.h"

namespace {

// Its receive does nothing; it only gives addObserver a member function to register, so the
// observer echo is the only output the call can make.
struct Observer {
  void receive(const foundation::Notification&) {}
};

// Each case's text is chosen so that, written raw, it would break the one-line form: it would
// split the line, carry an unescaped quote or backslash, or put a control or non-UTF-8 byte into
// it.
TEST(VerboseLines, EchoedValuesStayOnTheirOneLineEscaped) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"newline", "a\nscenario:99: forged"},
      {"a forged answer", "\n{\"resolve\":{\"id\":7,\"data\":{\"value\":\"forged\"}}}\n"},
      {"carriage return", "a\rverbose: forged"},
      {"quote", "a\"b"},
      {"backslash", "a\\b"},
      {"control character", "a\x1b[2Jb"},
      {"invalid UTF-8", "a\xff\xc3(b"},
  };
  auto application = std::make_shared<uikit::UIApplication>();
  const auto url = *foundation::URL::fromString("https://korvane.app/x");
  auto& facebook = facebook::ApplicationDelegate::sharedInstance();
  foundation::NotificationCenter center;
  auto observer = std::make_shared<Observer>();

  // Every case runs through all four echoes, so each platform value echo is held to the same
  // escaping rule.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text serves as both a dictionary key and a value, so one expected entry, "escaped":
    // "escaped", checks that keys and texts are escaped the same way.
    const std::string escaped = foundation::escapedText(c.text);
    std::string entry = "\"";
    entry.append(escaped).append("\": \"").append(escaped).append("\"");
    // The one-entry dictionary is what each echo below receives, wrapped in the form its call
    // takes.
    const foundation::Dictionary value{{c.text, foundation::Value(c.text)}};
    struct Echo {
      const char* line;
      std::function<void()> run;
    };
    // Rebuilt for each case because the lambdas capture c and value by reference.
    const std::vector<Echo> echoes = {
        {"facebook launch hook",
         [&] { facebook.applicationDidFinishLaunchingWithOptions(application, uikit::LaunchOptions(value)); }},
        {"facebook open-URL hook",
         [&] {
           facebook.applicationOpenURLSourceApplicationAnnotation(application, url, c.text, foundation::Value(value));
         }},
        {"notification center post",
         [&] {
           center.post(foundation::Notification{"Name", foundation::Value(value)});
         }},
        {"notification center observer",
         [&] { center.addObserver(observer, &Observer::receive, "Name", foundation::Value(value)); }}};
    for (const Echo& echo : echoes) {
      SCOPED_TRACE(echo.line);
      // The lines gathered while echo.run runs; a newline or carriage return left raw in the echo
      // would make more than one.
      std::vector<std::string> lines = support::verboseLines(true, echo.run);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind("verbose: ", 0), 0u) << lines[0];
      // The cast to unsigned char lets bytes 0x80 and above pass, so only control bytes below 0x20
      // are refused here.
      for (char byte : lines[0]) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << lines[0];
      // For the quote case, "a\"b" would be found here if the quote were written unescaped.
      EXPECT_EQ(lines[0].find(c.text), std::string::npos) << "the text is echoed raw: " << lines[0];
      // The key and the text, each in its escaped form.
      EXPECT_NE(lines[0].find(entry), std::string::npos) << lines[0];
    }
  }
}

}  // namespace
