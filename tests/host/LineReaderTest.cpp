#include "platform/host/LineReader.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Process.h"

namespace {

// The lines as handed out; a line too long to keep as "(too long)".
std::vector<std::string> allLines(host::LineReader& reader) {
  std::vector<std::string> lines;
  while (auto line = reader.next()) lines.emplace_back(line->tooLong ? "(too long)" : line->text);
  return lines;
}

std::optional<std::string> nextText(host::LineReader& reader) {
  auto line = reader.next();
  if (!line) return std::nullopt;
  return std::string(line->text);
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    ASSERT_GT(written, 0);
    text.remove_prefix(static_cast<size_t>(written));
  }
}

TEST(LineReader, TextAndDescriptorsSplitLinesAlike) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      // A byte-order mark starts the input, whatever follows it, and nowhere else.
      {"\xEF\xBB\xBF{}\n", {"{}"}},
      {"\xEF\xBB\xBF# comment\n{}", {"# comment", "{}"}},
      {"\xEF\xBB\xBF\n{}", {"", "{}"}},
      {"\xEF\xBB\xBF", {""}},
      {"{}\n\xEF\xBB\xBF{}", {"{}", "\xEF\xBB\xBF{}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    host::LineReader fromText(c.text);
    EXPECT_EQ(allLines(fromText), c.lines);
    EXPECT_EQ(fromText.error(), 0);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    writeAll(ends[1], c.text);
    ::close(ends[1]);
    host::LineReader fromPipe(ends[0]);
    EXPECT_TRUE(fromPipe.waitForInput());
    EXPECT_EQ(allLines(fromPipe), c.lines);
    EXPECT_EQ(fromPipe.error(), 0);
    ::close(ends[0]);
  }
}

TEST(LineReader, LinesLongerThanAReadArriveWhole) {
  const std::string longLine(1 << 20, 'x');
  const std::string path = support::writeTemporaryFile("long-lines", "a\n" + longLine + "\nb\n" + longLine);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  host::LineReader reader(fd);
  EXPECT_EQ(allLines(reader), (std::vector<std::string>{"a", longLine, "b", longLine}));
  EXPECT_EQ(reader.error(), 0);
  ::close(fd);
  std::filesystem::remove(path);
}

// A scenario piped in step by step: a line is played before the next one is written.
TEST(LineReader, ALineIsHandedOutAsSoonAsItHasArrived) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  host::LineReader reader(ends[0]);
  writeAll(ends[1], "one\ntw");
  EXPECT_EQ(nextText(reader), "one");
  writeAll(ends[1], "o\nthree");
  EXPECT_EQ(nextText(reader), "two");
  ::close(ends[1]);
  EXPECT_EQ(nextText(reader), "three");
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.error(), 0);
  ::close(ends[0]);
}

TEST(LineReader, ADirectoryIsAReadErrorNotAnEmptyScenario) {
  int fd = ::open(std::filesystem::temp_directory_path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  host::LineReader reader(fd);
  EXPECT_FALSE(reader.waitForInput());
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.error(), EISDIR);
  ::close(fd);
}

// A stream socket whose peer went away with data of ours unread fails the read that follows
// what the peer had sent.
TEST(LineReader, LinesBeforeAReadErrorAreHandedOutButNotTheOneItCut) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  writeAll(ends[1], "unread");
  writeAll(ends[0], "one\ntwo\nthr");
  ::close(ends[0]);
  host::LineReader reader(ends[1]);
  EXPECT_TRUE(reader.waitForInput());
  EXPECT_EQ(allLines(reader), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(reader.error(), ECONNRESET);
  ::close(ends[1]);
}

// A line past the limit is read through to its newline, not kept, and the next line comes
// whole; one just at the limit is a line like any other. The limit here is larger than one read,
// so that a line too long is dropped across several.
TEST(LineReader, ALineLongerThanTheLimitIsReadThroughAndReportedAsTooLong) {
  constexpr std::size_t limit = std::size_t{200} * 1024;
  const std::string atLimit(limit, 'x');
  const std::string pastLimit(limit + 1, 'y');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"past the limit, then a line", "a\n" + pastLimit + "\nb\n", {"a", "(too long)", "b"}},
      {"past the limit at the end", "a\n" + pastLimit, {"a", "(too long)"}},
      {"twice past the limit", pastLimit + pastLimit + "\nb", {"(too long)", "b"}},
      {"a byte-order mark and the limit", "\xEF\xBB\xBF" + atLimit + "\nb", {atLimit, "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::LineReader fromText(c.text, limit);
    EXPECT_EQ(allLines(fromText), c.lines);
    const std::string path = support::writeTemporaryFile("too-long", c.text);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    host::LineReader fromFile(fd, limit);
    EXPECT_EQ(allLines(fromFile), c.lines);
    EXPECT_EQ(fromFile.error(), 0);
    ::close(fd);
    std::filesystem::remove(path);
  }
}

}  // namespace
