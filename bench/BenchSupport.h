// What the benchmarks share: a web content and an output stream that drop what they receive,
// and the dynamic link that the road and host benchmarks open.
#pragma once

#include <atomic>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string>

#include "bridge/Bridge.h"
#include "foundation/Output.h"

namespace bench {

// The custom-scheme dynamic link the benchmarks open, and the deep link it carries.
inline constexpr const char* customSchemeLink =
    "com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fprojects%2F42";

// The same link to project `id`.
inline std::string customSchemeLinkTo(long id) {
  return "com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fprojects%2F" + std::to_string(id);
}

// Drops every event, counting them so that a benchmark can check its road ended in one.
class DiscardingWebContent final : public bridge::WebContent {
 public:
  void receiveEvent(const std::string&, const std::string&, const nlohmann::json&) override {
    events_.fetch_add(1, std::memory_order_relaxed);
  }
  std::size_t events() const { return events_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> events_{0};
};

// A stream buffer that accepts everything and keeps nothing.
class DiscardingStreamBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The buffer is a base so that it is built before the stream that writes to it.
class DiscardingStream final : private DiscardingStreamBuffer, public std::ostream {
 public:
  DiscardingStream() : std::ostream(static_cast<DiscardingStreamBuffer*>(this)) {}
};

// Standard output and standard error dropped for the benchmark's scope, so that the lines
// the road writes cost their making but no terminal.
class SilencedOutput {
 public:
  SilencedOutput() = default;
  SilencedOutput(const SilencedOutput&) = delete;
  SilencedOutput& operator=(const SilencedOutput&) = delete;

 private:
  foundation::DiscardingSink sink_;
  foundation::ScopedOutputRedirect out_{foundation::Stream::standardOutput, sink_};
  foundation::ScopedOutputRedirect err_{foundation::Stream::standardError, sink_};
};

}  // namespace bench
