// An opened custom-scheme dynamic link, all the way: the app delegate, the embedded Facebook
// SDK that declines it, the bridge proxy's notification, the plugin, the dynamic-link service,
// the handleLink line and the "deepLinkOpen" event delivered to a listener.
//
// The reference is what that road cannot do without: parse the link and its deep_link_id once,
// format the line, build the event's data.
#include <benchmark/benchmark.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BenchSupport.h"
#include "bridge/Bridge.h"
#include "foundation/Output.h"
#include "foundation/URL.h"
#include "foundation/WorkQueue.h"
#include "uikit/UIKit.h"

namespace {

void Road(benchmark::State& state) {
  bench::SilencedOutput silenced;

  auto application = std::make_shared<uikit::UIApplication>();
  auto delegate = uikit::DelegateClassRegistry::shared().make("AppDelegate");
  if (!delegate) {
    state.SkipWithError("AppDelegate is not registered");
    return;
  }
  bench::DiscardingWebContent web;
  auto bridge = std::make_shared<bridge::Bridge>(web);
  delegate->applicationDidFinishLaunchingWithOptions(application, std::nullopt);
  bridge->loadPlugins();
  // With a listener the events are delivered, not held: memory stays flat across iterations.
  if (!bridge->addListener("DynamicLinksPlugin", "deepLinkOpen")) {
    state.SkipWithError("DynamicLinksPlugin is not loaded");
    return;
  }

  const foundation::URL url = *foundation::URL::fromString(bench::customSchemeLink);
  const uikit::OpenURLOptions options;
  for (auto _ : state) {
    bool handled = delegate->applicationOpenURLOptions(application, url, options);
    benchmark::DoNotOptimize(handled);
  }
  foundation::WorkQueue::platform().waitUntilIdle();
  if (web.events() != static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("the road did not end in one deepLinkOpen event per opened link");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Road);

void RoadReference(benchmark::State& state) {
  const std::string text = bench::customSchemeLink;
  for (auto _ : state) {
    auto parsed = boost::urls::parse_uri_reference(text);
    std::string deepLink;
    for (const auto& param : parsed->encoded_params()) {
      if (param.has_value && param.key == "deep_link_id") {
        deepLink = param.value.decode();
        break;
      }
    }
    std::string line = "DynamicLinksPlugin.handleLink() - url: " + deepLink;
    nlohmann::json data = {{"url", deepLink}};
    benchmark::DoNotOptimize(line.data());
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RoadReference);

}  // namespace

BENCHMARK_MAIN();
