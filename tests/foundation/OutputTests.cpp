/*
 * Tests the line-output layer. print and printDiagnostic send each message plus one newline as a
 * single write, to standard output or standard error. A ScopedOutputRedirect or CapturedOutput
 * routes those writes to a sink for as long as it lives. WriteRecorder keeps every write apart so
 * a test can count writes per line, while the many-thread checks parse the captured text back to
 * prove each line arrived whole and each thread's lines kept their order. OutputFile is checked
 * the same way on an appending descriptor, and a failed write must answer its errno.
 */
#include "platform/foundation/Output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CapturedOutput.h"
#include "tests/support/Trace.h"

namespace {

using foundation::Stream;

// Keeps every write as it came, to see how many writes a line took.
class WriteRecorder final : public foundation::OutputSink {
 public:
  // May be called from several threads at once, so the lock keeps the pushes from racing.
  void write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    writes_.emplace_back(line);
  }
  // Answers a copy taken under the lock, so a test compares a stable snapshot.
  std::vector<std::string> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  // Mutable so that the const writes() can still lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> writes_;
};

TEST(Output, PrintWritesTheMessageAndOneNewlineAsOneWrite) {
  WriteRecorder sink;
  // Standard output goes to the recorder until this object is destroyed at the end of the test.
  foundation::ScopedOutputRedirect redirect(Stream::standardOutput, sink);
  foundation::print("The long URL is: https://korvane.page.link/?link=x");
  // An empty message still makes one write, holding only the newline.
  foundation::print("");
  // In pieces, empty ones among them: the same line, still one write.
  foundation::print({"The long URL is: ", "", "https://korvane.page.link/?link=x"});
  // An empty list of pieces behaves like an empty message.
  foundation::print({});
  EXPECT_EQ(sink.writes(), (std::vector<std::string>{"The long URL is: https://korvane.page.link/?link=x\n", "\n",
                                                     "The long URL is: https://korvane.page.link/?link=x\n", "\n"}));
}

TEST(Output, PrintDiagnosticGoesToStandardErrorOnly) {
  support::Trace trace;
  // Both captures share one trace, so the order across the two streams is checked, not only each
  // stream's text.
  support::CapturedOutput out(&trace, Stream::standardOutput);
  support::CapturedOutput err(&trace, Stream::standardError);
  foundation::printDiagnostic("a report");
  foundation::print("a message");
  EXPECT_EQ(trace.entries(), (std::vector<std::string>{"err: a report", "out: a message"}));
  EXPECT_EQ(err.text(), "a report\n");
  EXPECT_EQ(out.text(), "a message\n");
}

TEST(Output, RedirectionEndsWithItsScope) {
  // outer captures first; inner, made later, takes the stream over until its scope ends, and then
  // writes go back to outer.
  support::CapturedOutput outer;
  {
    support::CapturedOutput inner;
    foundation::print("inner");
    EXPECT_EQ(inner.lines(), (std::vector<std::string>{"inner"}));
  }
  foundation::print("outer");
  // Only "outer": what was printed while inner lived never reached outer.
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"outer"}));
}

// Lines printed from many threads at once each arrive whole, and each thread's lines in the
// order it printed them.
void expectWholeLinesFromManyThreads(Stream stream, void (*emit)(std::string_view)) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  // Long lines, so that a line written in pieces would be caught interleaved.
  const std::string padding(300, '.');
  // No trace is needed; only the captured text is read.
  support::CapturedOutput captured(nullptr, stream);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        emit("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + padding);
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<std::string> lines = captured.lines();
  // 8 threads times 200 lines is 1600; a lost or merged line changes the count.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::map<int, int> next;  // thread -> the line number expected next
  for (const std::string& line : lines) {
    int t = -1;
    int i = -1;
    char rest[2] = {};
    // The %1s field must find one more non-blank character, the first dot of the padding, so a
    // line cut right after its numbers reads fewer than three fields.
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %1s", &t, &i, rest), 3) << line;
    // Rebuilding the line from its parsed numbers catches any byte of another thread's line mixed
    // in.
    ASSERT_EQ(line, "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + padding);
    // next[t] starts at 0 from the map's default, so each thread's lines must appear as 0, 1, 2
    // and so on.
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
  EXPECT_EQ(next.size(), static_cast<size_t>(kThreads));
}

TEST(Output, PrintedLinesFromManyThreadsNeverInterleave) {
  expectWholeLinesFromManyThreads(Stream::standardOutput, &foundation::print);
}

TEST(Output, DiagnosticLinesFromManyThreadsNeverInterleave) {
  expectWholeLinesFromManyThreads(Stream::standardError, &foundation::printDiagnostic);
}

TEST(Output, WriteLineReachesTheRedirectionAsGiven) {
  WriteRecorder sink;
  foundation::ScopedOutputRedirect redirect(Stream::standardError, sink);
  // writeLine passes a line that already ends in its newline through as one write and answers 0;
  // printDiagnostic after it adds its own newline.
  EXPECT_EQ(foundation::writeLine(Stream::standardError, "{\"event\":{}}\n"), 0);
  foundation::printDiagnostic("verbose: x");
  EXPECT_EQ(sink.writes(), (std::vector<std::string>{"{\"event\":{}}\n", "verbose: x\n"}));
}

// Lines from many threads to one file of its own, opened for appending as the web log is.
TEST(OutputFile, LinesFromManyThreadsArriveWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const std::string padding(5000, '.');  // longer than one atomic pipe write
  const std::string path =
      (std::filesystem::temp_directory_path() / ("korvane-output-file-" + std::to_string(::getpid()))).string();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The block ends the OutputFile before the descriptor is closed below.
    foundation::OutputFile file(fd);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLines; ++i) {
          EXPECT_EQ(file.write(std::to_string(t) + " " + std::to_string(i) + " " + padding + "\n"), 0);
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  ::close(fd);
  std::ifstream in(path);
  std::map<int, int> next;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int t = -1;
    int i = -1;
    std::string rest;
    fields >> t >> i >> rest;
    ASSERT_EQ(line, std::to_string(t) + " " + std::to_string(i) + " " + padding);
    // Compares with the expected number, then advances it for the next line of that thread.
    EXPECT_EQ(i, next[t]++) << "thread " << t;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
  std::filesystem::remove(path);
}

TEST(OutputFile, AFailedWriteIsAnsweredAndTheFileGivenUp) {
  // Opening /dev/full succeeds, but every write to it fails with ENOSPC.
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  foundation::OutputFile file(full);
  EXPECT_EQ(file.write("one\n"), ENOSPC);
  // The second write answers the same error again rather than 0.
  EXPECT_EQ(file.write("two\n"), ENOSPC);
  ::close(full);
}

}  // namespace
