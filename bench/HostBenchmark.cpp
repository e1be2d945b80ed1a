// A scenario of 100,000 opened dynamic links played to its end by the host, in-process, with
// a listener attached so that every event is delivered. The reference reads the same text
// line by line as JSON and does nothing else with it.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "foundation/Output.h"
#include "host/Host.h"
#include "uikit/UIKit.h"

namespace {

constexpr long openedLinks = 100000;

const std::string& scenario() {
  static const std::string text = [] {
    std::string out;
    out.reserve(static_cast<size_t>(openedLinks) * 112 + 128);
    out += "{\"launch\":{}}\n";
    out += "{\"listen\":{\"plugin\":\"DynamicLinksPlugin\",\"event\":\"deepLinkOpen\"}}\n";
    for (long i = 0; i < openedLinks; ++i) {
      out += "{\"openURL\":{\"url\":\"" + bench::customSchemeLinkTo(i % 1000 + 1) + "\"}}\n";
    }
    return out;
  }();
  return text;
}

void Host(benchmark::State& state) {
  bench::SilencedOutput silenced;
  // Standard error, silenced with the rest: the lines cost their making.
  auto webLog = std::make_shared<host::WebLog>(foundation::Stream::standardError, "standard error");
  const std::string& text = scenario();
  for (auto _ : state) {
    auto application = std::make_shared<uikit::UIApplication>();
    auto delegate = uikit::DelegateClassRegistry::shared().make("AppDelegate");
    host::Host player(application, delegate, webLog);
    int status = player.play(text);
    if (status != 0) {
      state.SkipWithError("a line of the scenario was reported as an error");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * openedLinks);
}
BENCHMARK(Host)->Unit(benchmark::kMillisecond);

void HostReference(benchmark::State& state) {
  const std::string& text = scenario();
  for (auto _ : state) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      nlohmann::json parsed = nlohmann::json::parse(line);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(state.iterations() * openedLinks);
}
BENCHMARK(HostReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
