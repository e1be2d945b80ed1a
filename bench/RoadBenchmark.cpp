// An opened custom-scheme dynamic link, all the way: the app delegate, the embedded Facebook
// SDK that declines it, the bridge proxy's notification, the plugin, the dynamic-link service,
// the handleLink line and the "deepLinkOpen" event delivered to a listener, the host's web log.
//
// RoadFairReference beside it is all the work the road must do, written straight: from the
// link parsed once, as the road gets it, check that it is a dynamic link, decode and parse its
// deep link, write the handleLink line to a sink, fill the event's data and make its web-log
// line.
#include <benchmark/benchmark.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/OpenedLinkReference.h"
#include "platform/bridge/Bridge.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DiscardingSink.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/host/WebLog.h"
#include "platform/uikit/UIKit.h"

namespace {

// One iteration of the fair reference: the lines are made in buffers that live across
// iterations, and each goes to `sink` as the app hands a line over, the printed line first.
// Out of line so that bench/instructions can count it alone.
[[gnu::noinline]] bool referenceOpenLink(bench::OpenedLinkReference& reference, const boost::urls::url_view& url,
                                         std::string& printed, std::string& webLog, foundation::OutputSink& sink) {
  printed.clear();
  webLog.clear();
  if (!reference.open(url, printed, webLog)) return false;
  sink.write(printed);
  sink.write(webLog);
  return true;
}

// What the fair reference writes for `url`, the printed line and then the web-log line, or
// empty text when it takes the link for no dynamic link.
std::string referenceLines(const boost::urls::url_view& url) {
  bench::OpenedLinkReference reference(foundation::Bundle::main().customURLScheme());
  bench::CapturingSink lines;
  std::string printedBuffer;
  std::string webLog;
  if (!referenceOpenLink(reference, url, printedBuffer, webLog, lines)) return {};
  return lines.take();
}

void Road(benchmark::State& state) {
  bench::SilencedOutput silenced;

  auto application = std::make_shared<uikit::UIApplication>();
  auto delegate = uikit::DelegateClassRegistry::shared().make("AppDelegate");
  if (!delegate) {
    state.SkipWithError("AppDelegate is not registered");
    return;
  }
  delegate->applicationDidFinishLaunchingWithOptions(application, std::nullopt);
  const foundation::URL url = *foundation::URL::fromString(bench::customSchemeLink);
  const uikit::OpenURLOptions options;

  // The fair reference must write what the road writes, or the two measure different things.
  // The checked bridge is gone before the measured one loads, so that its plugin observes no
  // more links.
  {
    bench::CapturingSink printed;
    bench::CapturingSink webLog;
    host::WebLog web(foundation::Stream::standardError, "standard error");
    auto bridge = std::make_shared<bridge::Bridge>(web);
    bridge->loadPlugins();
    bridge->addListener("DynamicLinksPlugin", "deepLinkOpen");
    {
      foundation::ScopedOutputRedirect printedRedirect(foundation::Stream::standardOutput, printed);
      foundation::ScopedOutputRedirect webLogRedirect(foundation::Stream::standardError, webLog);
      delegate->applicationOpenURLOptions(application, url, options);
      foundation::WorkQueue::platform().waitUntilIdle();
    }
    if (printed.take() + webLog.take() != referenceLines(url.parts())) {
      state.SkipWithError("the road writes other lines than its fair reference");
      return;
    }
  }

  // The app's own web content: every event becomes a line of the web log on standard error,
  // which drops the lines but counts the events'.
  bench::EventLineCountingSink lines;
  foundation::ScopedOutputRedirect countEvents(foundation::Stream::standardError, lines);
  host::WebLog web(foundation::Stream::standardError, "standard error");
  auto bridge = std::make_shared<bridge::Bridge>(web);
  bridge->loadPlugins();
  // With a listener the events are delivered, not held: memory stays flat across iterations.
  if (!bridge->addListener("DynamicLinksPlugin", "deepLinkOpen")) {
    state.SkipWithError("DynamicLinksPlugin is not loaded");
    return;
  }

  for (auto _ : state) {
    bool handled = delegate->applicationOpenURLOptions(application, url, options);
    benchmark::DoNotOptimize(handled);
  }
  foundation::WorkQueue::platform().waitUntilIdle();
  if (lines.lines() != static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("the road did not end in one deepLinkOpen event per opened link");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Road)->Apply(bench::honourFixedIterations);

void RoadFairReference(benchmark::State& state) {
  const std::string text = bench::customSchemeLink;
  const boost::urls::url_view url = *boost::urls::parse_uri_reference(text);
  bench::OpenedLinkReference reference(foundation::Bundle::main().customURLScheme());
  foundation::DiscardingSink dropped;
  foundation::OutputSink& sink = bench::opaque(dropped);
  std::string printed;
  std::string webLog;
  for (auto _ : state) {
    bool handled = referenceOpenLink(reference, url, printed, webLog, sink);
    benchmark::DoNotOptimize(handled);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RoadFairReference)->Apply(bench::honourFixedIterations);

}  // namespace

BENCHMARK_MAIN();
