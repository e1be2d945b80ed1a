// The lines of a scenario, each handed out as soon as it has arrived, so that a scenario can
// be typed or piped in step by step. A descriptor is read with read(2), a chunk at a time,
// so that a read error is told apart from the end of the input.
//
// A line is handed out without its newline; the last line needs none. A UTF-8 byte-order mark
// at the start of the input is no part of the first line. A line longer than the reader's
// limit (maximumLineLength unless the reader is given another) is not kept: it is read through to its newline and
// handed out as too long, so that no input, however long its lines, makes the reader hold more than one line's worth.
// One reader, one thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::size_t maximumLineLength = std::size_t{16} * 1024 * 1024;

// The UTF-8 byte-order mark that some editors write at the start of a file: no part of its text.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// `text` without the byte-order mark that it may start with.
inline std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  return text;
}

class LineReader {
 public:
  // Reads `fd`, which stays the caller's.
  explicit LineReader(int fd, std::size_t lineLimit = maximumLineLength);
  // The lines of `text`, which must outlive the reader; it never fails.
  explicit LineReader(std::string_view text, std::size_t lineLimit = maximumLineLength);

  // Waits until some input, or its end, has arrived, without taking a line. False after a
  // read error.
  bool waitForInput();
  struct Line {
    std::string_view text;  // valid until the next call; empty when the line is too long
    bool tooLong = false;
  };
  // The next line; none at the end of the input and after a read error. A line cut short by a
  // read error is not handed out.
  std::optional<Line> next();
  // The errno of the read that failed; 0 while none has.
  int error() const { return error_; }

 private:
  // Reads once more into the buffer; false at the end or after an error.
  bool fill();
  // The line as handed out: too long, or without the byte-order mark that starts the input.
  Line handOut(std::string_view line);

  int fd_ = -1;  // -1: the lines of a text
  std::size_t lineLimit_ = maximumLineLength;
  std::string_view text_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;    // where the next line starts
  std::size_t scanned_ = 0;  // from start_ to here holds no newline
  std::size_t end_ = 0;      // what has been read
  bool ended_ = false;
  bool discarding_ = false;  // the line being read is too long: its bytes are dropped
  bool first_ = true;        // no line has been handed out yet
  int error_ = 0;
};

}  // namespace host
