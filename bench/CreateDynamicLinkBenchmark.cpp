// createDynamicLink with every option group set, through a plugin call whose answer goes
// nowhere. The reference builds the same long URL text and the same result directly.
#include <benchmark/benchmark.h>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "DynamicLinksPlugin.h"
#include "bridge/Bridge.h"
#include "bridge/PluginCall.h"
#include "foundation/Output.h"

namespace {

// The link's values, once; the call's options and the reference are both built from them.
struct LinkValues {
  std::string uri = "https://korvane.app/projects/42?ref=share";
  std::string domainUriPrefix = "https://korvane.page.link";
  std::string packageName = "app.korvane.android";
  long long androidMinimumVersion = 125;
  std::string androidFallbackUrl = "https://korvane.app/android";
  std::string bundleId = "com.korvane.app";
  std::string appStoreId = "1234567890";
  std::string iosFallbackUrl = "https://korvane.app/ios";
  std::string customScheme = "com.korvane.app";
  std::string ipadFallbackUrl = "https://korvane.app/ipad";
  std::string ipadBundleId = "com.korvane.app.ipad";
  std::string iosMinimumVersion = "2.5.0";
  std::string source = "newsletter";
  std::string medium = "email";
  std::string campaign = "spring launch";
  std::string term = "project sharing";
  std::string content = "header link";
  std::string providerToken = "123456";
  std::string affiliateToken = "korvane-aff";
  std::string campaignToken = "spring-2024";
  std::string title = "Project 42 on Korvane";
  std::string description = "See what the team is building & why.";
  std::string imageUrl = "https://korvane.app/images/42.png";
};

nlohmann::json linkOptions(const LinkValues& v) {
  return {
      {"uri", v.uri},
      {"domainUriPrefix", v.domainUriPrefix},
      {"androidParameters",
       {{"packageName", v.packageName},
        {"minimumVersion", v.androidMinimumVersion},
        {"fallbackUrl", v.androidFallbackUrl}}},
      {"iosParameters",
       {{"bundleId", v.bundleId},
        {"appStoreId", v.appStoreId},
        {"fallbackUrl", v.iosFallbackUrl},
        {"customScheme", v.customScheme},
        {"ipadFallbackUrl", v.ipadFallbackUrl},
        {"ipadBundleId", v.ipadBundleId},
        {"minimumVersion", v.iosMinimumVersion}}},
      {"googleAnalytics",
       {{"source", v.source},
        {"medium", v.medium},
        {"campaign", v.campaign},
        {"term", v.term},
        {"content", v.content}}},
      {"iTunesConnectAnalytics",
       {{"providerToken", v.providerToken}, {"affiliateToken", v.affiliateToken}, {"campaignToken", v.campaignToken}}},
      {"socialMeta", {{"title", v.title}, {"description", v.description}, {"imageUrl", v.imageUrl}}},
  };
}

// The long URL built by hand from the same values, in the parameters' fixed order.
std::string referenceLongURL(const LinkValues& v) {
  std::string out = v.domainUriPrefix;
  out.append("/?");
  bool first = true;
  auto add = [&](std::string_view name, std::string_view value) {
    if (!first) out.push_back('&');
    first = false;
    out.append(name);
    out.push_back('=');
    boost::urls::encoding_opts upperCase;
    out.append(boost::urls::encode(value, boost::urls::unreserved_chars, upperCase));
  };
  add("link", v.uri);
  add("apn", v.packageName);
  add("amv", std::to_string(v.androidMinimumVersion));
  add("afl", v.androidFallbackUrl);
  add("ibi", v.bundleId);
  add("isi", v.appStoreId);
  add("ifl", v.iosFallbackUrl);
  add("ius", v.customScheme);
  add("ipfl", v.ipadFallbackUrl);
  add("ipbi", v.ipadBundleId);
  add("imv", v.iosMinimumVersion);
  add("utm_source", v.source);
  add("utm_medium", v.medium);
  add("utm_campaign", v.campaign);
  add("utm_term", v.term);
  add("utm_content", v.content);
  add("pt", v.providerToken);
  add("at", v.affiliateToken);
  add("ct", v.campaignToken);
  add("st", v.title);
  add("sd", v.description);
  add("si", v.imageUrl);
  return out;
}

void CreateDynamicLink(benchmark::State& state) {
  bench::SilencedOutput silenced;

  bench::DiscardingWebContent web;
  auto bridge = std::make_shared<bridge::Bridge>(web);
  bridge->loadPlugins();
  auto plugin =
      std::dynamic_pointer_cast<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge->plugin("DynamicLinksPlugin"));
  if (!plugin) {
    state.SkipWithError("DynamicLinksPlugin is not loaded");
    return;
  }

  // The road must answer what the reference builds, or the two measure different things.
  const LinkValues values;
  const nlohmann::json options = linkOptions(values);
  nlohmann::json answered;
  plugin->createDynamicLink(
      std::make_shared<bridge::PluginCall>("createDynamicLink", options, [&](const bridge::CallAnswer& answer) {
        if (const auto* data = std::get_if<nlohmann::json>(&answer)) answered = *data;
      }));
  if (answered != nlohmann::json{{"value", referenceLongURL(values)}}) {
    state.SkipWithError("createDynamicLink answers something other than the reference's long URL");
    return;
  }

  const bridge::PluginCall::Responder discard = [](const bridge::CallAnswer& answer) {
    benchmark::DoNotOptimize(&answer);
  };
  // The calls are made, and let go, outside the timed part: copying the web's options into a
  // call, and freeing them, is the caller's work, not the plugin's.
  constexpr size_t batch = 256;
  std::vector<std::shared_ptr<bridge::PluginCall>> calls;
  calls.reserve(batch);
  size_t next = 0;
  for (auto _ : state) {
    if (next == calls.size()) {
      state.PauseTiming();
      calls.clear();
      for (size_t i = 0; i < batch; ++i) {
        calls.push_back(std::make_shared<bridge::PluginCall>("createDynamicLink", options, discard));
      }
      next = 0;
      state.ResumeTiming();
    }
    const auto& call = calls[next++];
    plugin->createDynamicLink(call);
    benchmark::DoNotOptimize(call->isAnswered());
  }
  calls.clear();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CreateDynamicLink);

void CreateDynamicLinkReference(benchmark::State& state) {
  const LinkValues values;
  for (auto _ : state) {
    nlohmann::json result = {{"value", referenceLongURL(values)}};
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CreateDynamicLinkReference);

}  // namespace

BENCHMARK_MAIN();
