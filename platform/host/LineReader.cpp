/*
 * Hands out scenario lines either from an in-memory text, by slicing around each newline, or from
 * a descriptor, through a buffer that holds only the unfinished line plus what was just read.
 * next() searches for a newline only in bytes past scanned_, calls fill() when none is there, and
 * switches to discarding once the pending line outgrows the limit. handOut takes the byte-order
 * mark off the first line only and applies the limit.
 */
#include "platform/host/LineReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

namespace {
// The buffer starts at this size and is doubled when less than half a chunk is free.
constexpr std::size_t chunk = std::size_t{64} * 1024;
}

LineReader::LineReader(int fd, std::size_t lineLimit) : fd_(fd), lineLimit_(lineLimit) {}

LineReader::LineReader(std::string_view text, std::size_t lineLimit)
    : lineLimit_(lineLimit), text_(text), ended_(true) {}

bool LineReader::waitForInput() {
  // Reads only while nothing unconsumed is buffered, so a second call before next() does not read
  // again.
  if (fd_ >= 0 && start_ == end_ && !ended_) fill();
  return error_ == 0;
}

LineReader::Line LineReader::handOut(std::string_view line) {
  // first_ is cleared by whichever line comes first, so a mark on any later line stays part of
  // that line.
  if (std::exchange(first_, false)) line = withoutByteOrderMark(line);
  if (line.size() > lineLimit_) return Line{{}, true};
  return Line{line, false};
}

std::optional<LineReader::Line> LineReader::next() {
  if (fd_ < 0) {
    if (start_ >= text_.size()) return std::nullopt;
    std::size_t newline = text_.find('\n', start_);
    if (newline == std::string_view::npos) newline = text_.size();
    std::string_view line = text_.substr(start_, newline - start_);
    // After a last line with no newline, start_ becomes size() + 1, which the check above still
    // takes as the end.
    start_ = newline + 1;
    return handOut(line);
  }
  while (true) {
    const char* data = buffer_.data();
    // scanned_ keeps a long line from being searched again from its start after every fill.
    const void* found = end_ > scanned_ ? std::memchr(data + scanned_, '\n', end_ - scanned_) : nullptr;
    if (found != nullptr) {
      auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      std::string_view line(data + start_, newline - start_);
      start_ = scanned_ = newline + 1;
      // The rest of a discarded line ends here; the whole line is reported once as too long.
      if (std::exchange(discarding_, false)) return Line{{}, true};
      return handOut(line);
    }
    scanned_ = end_;
    if (error_ != 0) return std::nullopt;
    if (ended_) {
      if (std::exchange(discarding_, false)) return Line{{}, true};
      // Input ending in a newline yields no extra empty line.
      if (start_ == end_) return std::nullopt;
      std::string_view line(data + start_, end_ - start_);
      start_ = scanned_ = end_;
      return handOut(line);
    }
    // The mark that may start the first line does not count towards its length.
    if (!discarding_ && end_ - start_ > lineLimit_ + (first_ ? byteOrderMark.size() : 0)) {
      discarding_ = true;
      first_ = false;
    }
    if (discarding_) {
      // What has been read of the line is dropped, and the room it took given back.
      start_ = scanned_ = end_ = 0;
      if (buffer_.size() > chunk) std::vector<char>(chunk).swap(buffer_);
    }
    fill();
  }
}

bool LineReader::fill() {
  // What is left of the lines handed out goes to the front; the buffer grows only for a line
  // longer than it.
  if (start_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= start_;
    scanned_ -= start_;
    start_ = 0;
  }
  // Example: a 64 KiB buffer holding 40 KiB of an unfinished line has 24 KiB free, under 32 KiB,
  // so it grows to 128 KiB.
  if (buffer_.size() - end_ < chunk / 2) buffer_.resize(std::max(chunk, buffer_.size() * 2));
  while (true) {
    ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      ended_ = true;
      return false;
    }
    // EINTR retries the read; any other error is kept in error_ and ends the lines.
    if (errno != EINTR) {
      error_ = errno;
      return false;
    }
  }
}

}  // namespace host
