// A scenario of opened dynamic links played to its end by the host, in-process, with a
// listener attached so that every event is delivered, at three lengths: 100,000 links for the
// comparison with the fair reference, 10,000 and 1,000,000 to show the cost per link flat.
//
// HostFairReference beside it, on 100,000 links, is all the work the host and the app must do
// for each line, written straight: take the line as a view of the scenario's text, read it as
// JSON, check it is an openURL step with a URL, parse the URL, then what RoadFairReference does
// for a link, with the printed lines and the web-log lines gathered in buffers handed to a sink
// as they fill.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bench/BenchSupport.h"
#include "bench/OpenedLinkReference.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DiscardingSink.h"
#include "platform/foundation/Output.h"
#include "platform/host/Host.h"
#include "platform/host/WebLog.h"
#include "platform/uikit/UIKit.h"

namespace {

constexpr const char* launchLine = "{\"launch\":{}}";
constexpr const char* listenLine = "{\"listen\":{\"plugin\":\"DynamicLinksPlugin\",\"event\":\"deepLinkOpen\"}}";

std::string openURLLine(long i) {
  return "{\"openURL\":{\"url\":\"" + bench::customSchemeLinkTo(i % 1000 + 1) + "\"}}";
}

// The scenario of `openedLinks` links after the launch and the listener, made once per length.
const std::string& scenario(long openedLinks) {
  static std::map<long, std::string> texts;
  std::string& text = texts[openedLinks];
  if (text.empty()) {
    text.reserve(static_cast<size_t>(openedLinks) * 112 + 128);
    text.append(launchLine).push_back('\n');
    text.append(listenLine).push_back('\n');
    for (long i = 0; i < openedLinks; ++i) text.append(openURLLine(i)).push_back('\n');
  }
  return text;
}

// Takes the next line off the front of `text` and answers it, without its newline; the last
// line needs none. REQUIRES: `text` is not empty.
std::string_view takeLine(std::string_view& text) {
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The fair reference's play of a whole scenario, read in place as views of its lines. The
// printed lines and the web-log lines go to their buffers, which are handed to their sinks
// whenever they pass `flushAt` bytes and at the end, and then reused. False when a line is not
// a step the reference knows. Out of line so that bench/instructions can count it alone.
[[gnu::noinline]] bool referencePlay(std::string_view scenario, bench::OpenedLinkReference& reference,
                                     std::string& printed, std::string& webLog, foundation::OutputSink& printedSink,
                                     foundation::OutputSink& webLogSink) {
  constexpr size_t flushAt = size_t{64} * 1024;
  bool allRan = true;
  while (!scenario.empty()) {
    std::string_view line = takeLine(scenario);
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') continue;
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.size() != 1) {
      allRan = false;
      continue;
    }
    auto only = parsed.begin();
    if (only.key() != "openURL") {
      // The launch and the listener that start the scenario; the reference listens throughout.
      allRan = allRan && (only.key() == "launch" || only.key() == "listen");
      continue;
    }
    // One walk of the step's argument: text under "url", nothing but "url" and "options".
    const nlohmann::json& argument = only.value();
    const std::string* text = nullptr;
    bool known = argument.is_object();
    if (known) {
      for (const auto& [key, value] : argument.get_ref<const nlohmann::json::object_t&>()) {
        if (key == "url") {
          text = value.get_ptr<const std::string*>();
        } else if (key != "options") {
          known = false;
        }
      }
    }
    if (!known || text == nullptr || text->empty()) {
      allRan = false;
      continue;
    }
    auto parts = bench::parseURIReference(*text);
    if (!parts) {
      allRan = false;
      continue;
    }
    reference.open(*parts, printed, webLog);
    if (printed.size() >= flushAt) {
      printedSink.write(printed);
      printed.clear();
    }
    if (webLog.size() >= flushAt) {
      webLogSink.write(webLog);
      webLog.clear();
    }
  }
  printedSink.write(printed);
  printed.clear();
  webLogSink.write(webLog);
  webLog.clear();
  return allRan;
}

// The fair reference must write what the host writes for the same links, or the two measure
// different things. Empty when they agree, else what differs.
std::string differenceFromHost() {
  std::string links;
  for (long i = 0; i < 3; ++i) links.append(openURLLine(i)).push_back('\n');

  bench::CapturingSink hostPrinted;
  bench::CapturingSink hostWebLog;
  {
    auto application = std::make_shared<uikit::UIApplication>();
    auto delegate = uikit::DelegateClassRegistry::shared().make("AppDelegate");
    host::Host player(application, delegate,
                      std::make_shared<host::WebLog>(foundation::Stream::standardError, "standard error"));
    if (!player.playLine(launchLine, 1) || !player.playLine(listenLine, 2)) return "the scenario's start fails";
    {
      // Only what the links make is compared: the launch writes lines of its own.
      foundation::ScopedOutputRedirect printedRedirect(foundation::Stream::standardOutput, hostPrinted);
      foundation::ScopedOutputRedirect webLogRedirect(foundation::Stream::standardError, hostWebLog);
      std::string_view lines = links;
      for (std::int64_t number = 3; !lines.empty(); ++number) {
        if (!player.playLine(takeLine(lines), number)) return "the host reports a link as an error";
      }
    }
    player.finish();
  }

  bench::OpenedLinkReference reference(foundation::Bundle::main().customURLScheme());
  bench::CapturingSink printed;
  bench::CapturingSink webLog;
  std::string printedBuffer;
  std::string webLogBuffer;
  if (!referencePlay(links, reference, printedBuffer, webLogBuffer, printed, webLog)) {
    return "the fair reference reports a link as an error";
  }
  if (printed.take() != hostPrinted.take()) return "the printed lines differ";
  if (webLog.take() != hostWebLog.take()) return "the web-log lines differ";
  return {};
}

void Host(benchmark::State& state) {
  bench::SilencedOutput silenced;
  // Standard error, silenced with the rest: the lines cost their making.
  auto webLog = std::make_shared<host::WebLog>(foundation::Stream::standardError, "standard error");
  const long openedLinks = state.range(0);
  const std::string& text = scenario(openedLinks);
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
BENCHMARK(Host)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::honourFixedIterations);

// At 100,000 links for bench/run; at 10,000 for bench/instructions, which runs it under callgrind.
void HostFairReference(benchmark::State& state) {
  bench::SilencedOutput silenced;
  if (std::string difference = differenceFromHost(); !difference.empty()) {
    state.SkipWithError(("the host and its fair reference disagree: " + difference).c_str());
    return;
  }
  const long openedLinks = state.range(0);
  const std::string& text = scenario(openedLinks);
  bench::OpenedLinkReference reference(foundation::Bundle::main().customURLScheme());
  foundation::DiscardingSink dropped;
  foundation::OutputSink& printedSink = bench::opaque(dropped);
  foundation::OutputSink& webLogSink = bench::opaque(dropped);
  std::string printed;
  std::string webLog;
  printed.reserve(size_t{80} * 1024);
  webLog.reserve(size_t{80} * 1024);
  for (auto _ : state) {
    if (!referencePlay(text, reference, printed, webLog, printedSink, webLogSink)) {
      state.SkipWithError("a line of the scenario was not a step the fair reference knows");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * openedLinks);
}
BENCHMARK(HostFairReference)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::honourFixedIterations);

}  // namespace

BENCHMARK_MAIN();
