// What the benchmarks share: a web content and sinks that drop what they receive, a sink that
// keeps it for the checks made before a benchmark's timed loop, standard output and standard
// error silenced, the dynamic link that the road and host benchmarks open, and the fixed
// iteration count that bench/instructions asks for.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/bridge/Bridge.h"
#include "platform/foundation/DiscardingSink.h"
#include "platform/foundation/Output.h"

namespace bench {

// The custom-scheme dynamic link the benchmarks open, and the deep link it carries.
inline constexpr const char* customSchemeLink =
    "com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fprojects%2F42";

// The same link to project `id`.
inline std::string customSchemeLinkTo(long id) {
  return "com.korvane.app://google/link?deep_link_id=https%3A%2F%2Fkorvane.app%2Fprojects%2F" + std::to_string(id);
}

// KORVANE_BENCH_ITERATIONS=N runs a benchmark that applies this for exactly N iterations, once:
// bench/instructions counts instructions at two such counts.
inline void honourFixedIterations(benchmark::internal::Benchmark* benchmark) {
  // Read while the benchmarks register, before any thread starts.
  const char* text = std::getenv("KORVANE_BENCH_ITERATIONS");  // NOLINT(concurrency-mt-unsafe)
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  long long iterations = std::strtoll(text, &end, 10);
  if (*end == '\0' && iterations > 0) benchmark->Iterations(iterations);
}

// The sink as a reference the compiler cannot see through, so that a reference's write costs
// the virtual call that foundation::print makes.
// A register operand of its own: GCC 12 loses the pointer through DoNotOptimize's "+m,r".
inline foundation::OutputSink& opaque(foundation::OutputSink& sink) {
  foundation::OutputSink* hidden = &sink;
  asm volatile("" : "+r"(hidden));
  return *hidden;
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

// Keeps every line written to it, for the checks outside the timed loops.
class CapturingSink final : public foundation::OutputSink {
 public:
  void write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    text_.append(line);
  }
  std::string take() {
    std::lock_guard lock(mutex_);
    return std::move(text_);
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// Drops what it is given but counts the web log's event lines, so that a benchmark can check
// that its road wrote one line per event. Other lines on the same stream are not counted.
class EventLineCountingSink final : public foundation::OutputSink {
 public:
  void write(std::string_view line) override {
    if (line.starts_with(R"({"event":)")) lines_.fetch_add(1, std::memory_order_relaxed);
  }
  std::size_t lines() const { return lines_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> lines_{0};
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
