// createDynamicLink with every option group set, through a plugin call whose answer goes
// nowhere.
//
// CreateDynamicLinkFairReference beside it is all the work the plugin must do, written straight
// from the same options, taken from calls made as the road's are: read and check every option
// the road reads, parse the URLs it parses, percent-encode the values into the long URL, write
// the long-URL line to a sink, build the answer, hand it to a responder and let it go.
#include <benchmark/benchmark.h>

#include <array>
#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/bridge/Bridge.h"
#include "platform/bridge/PluginCall.h"
#include "platform/foundation/DiscardingSink.h"
#include "platform/foundation/Output.h"
#include "plugins/dynamic-links/DynamicLinksPlugin.h"

namespace {

// Every option group, each with every option set.
nlohmann::json linkOptions() {
  return {
      {"uri", "https://korvane.app/projects/42?ref=share"},
      {"domainUriPrefix", "https://korvane.page.link"},
      {"androidParameters",
       {{"packageName", "app.korvane.android"},
        {"minimumVersion", 125},
        {"fallbackUrl", "https://korvane.app/android"}}},
      {"iosParameters",
       {{"bundleId", "com.korvane.app"},
        {"appStoreId", "1234567890"},
        {"fallbackUrl", "https://korvane.app/ios"},
        {"customScheme", "com.korvane.app"},
        {"ipadFallbackUrl", "https://korvane.app/ipad"},
        {"ipadBundleId", "com.korvane.app.ipad"},
        {"minimumVersion", "2.5.0"}}},
      {"googleAnalytics",
       {{"source", "newsletter"},
        {"medium", "email"},
        {"campaign", "spring launch"},
        {"term", "project sharing"},
        {"content", "header link"}}},
      {"iTunesConnectAnalytics",
       {{"providerToken", "123456"}, {"affiliateToken", "korvane-aff"}, {"campaignToken", "spring-2024"}}},
      {"socialMeta",
       {{"title", "Project 42 on Korvane"},
        {"description", "See what the team is building & why."},
        {"imageUrl", "https://korvane.app/images/42.png"}}},
  };
}

// The plugin's work for one createDynamicLink call, written straight: the options are read
// where they are, the long URL's values are views into them, and the long URL is encoded into
// a string sized once. One object builds many links, one after the other, on one thread.
class LongLinkReference {
 public:
  // The long URL of `options`, or none when an option is unusable.
  std::optional<std::string> build(const nlohmann::json& options) {
    count_ = 0;
    if (!options.is_object()) return std::nullopt;
    const auto [uriValue, prefixValue, androidValue, iosValue, analyticsValue, iTunesValue, socialValue] =
        lookUp(options, {"uri", "domainUriPrefix", "androidParameters", "iosParameters", "googleAnalytics",
                         "iTunesConnectAnalytics", "socialMeta"});
    const std::string* uri = text(uriValue);
    if (uri == nullptr || !isURL(*uri)) return std::nullopt;
    const std::string* prefix = text(prefixValue);
    if (prefix == nullptr || !usablePrefix(*prefix)) return std::nullopt;
    add("link", *uri);
    if (const nlohmann::json* android = group(androidValue)) {
      const auto [packageName, version, fallback] = lookUp(*android, {"packageName", "minimumVersion", "fallbackUrl"});
      const std::string* apn = text(packageName);
      if (apn == nullptr) return std::nullopt;
      add("apn", *apn);
      if (version != nullptr) {
        auto number = wholeNumber(*version);
        if (!number) return std::nullopt;
        auto written = std::to_chars(version_.data(), version_.data() + version_.size(), *number);
        add("amv", std::string_view(version_.data(), static_cast<size_t>(written.ptr - version_.data())));
      }
      if (!addURL(fallback, "afl")) return std::nullopt;
    }
    if (const nlohmann::json* ios = group(iosValue)) {
      const auto [bundleId, appStoreId, fallback, customScheme, ipadFallback, ipadBundleId, version] =
          lookUp(*ios, {"bundleId", "appStoreId", "fallbackUrl", "customScheme", "ipadFallbackUrl", "ipadBundleId",
                        "minimumVersion"});
      const std::string* ibi = text(bundleId);
      if (ibi == nullptr) return std::nullopt;
      add("ibi", *ibi);
      addText(appStoreId, "isi");
      if (!addURL(fallback, "ifl")) return std::nullopt;
      addText(customScheme, "ius");
      if (!addURL(ipadFallback, "ipfl")) return std::nullopt;
      addText(ipadBundleId, "ipbi");
      addText(version, "imv");
    }
    if (const nlohmann::json* analytics = group(analyticsValue)) {
      const auto [source, medium, campaign, term, content] =
          lookUp(*analytics, {"source", "medium", "campaign", "term", "content"});
      addText(source, "utm_source");
      addText(medium, "utm_medium");
      addText(campaign, "utm_campaign");
      addText(term, "utm_term");
      addText(content, "utm_content");
    }
    if (const nlohmann::json* iTunes = group(iTunesValue)) {
      const auto [provider, affiliate, campaign] =
          lookUp(*iTunes, {"providerToken", "affiliateToken", "campaignToken"});
      addText(provider, "pt");
      addText(affiliate, "at");
      addText(campaign, "ct");
    }
    if (const nlohmann::json* social = group(socialValue)) {
      const auto [title, description, image] = lookUp(*social, {"title", "description", "imageUrl"});
      addText(title, "st");
      addText(description, "sd");
      if (!addURL(image, "si")) return std::nullopt;
    }
    return encode(*prefix);
  }

 private:
  struct Parameter {
    std::string_view name;
    std::string_view value;
  };

  // The values under `keys` in `object`, null where it holds none, from one walk of the object,
  // as the plugin reads a group.
  template <size_t N>
  static std::array<const nlohmann::json*, N> lookUp(const nlohmann::json& object, const std::string_view (&keys)[N]) {
    std::array<const nlohmann::json*, N> found{};
    for (const auto& [key, value] : object.get_ref<const nlohmann::json::object_t&>()) {
      for (size_t i = 0; i < N; ++i) {
        if (key == keys[i]) {
          found[i] = &value;
          break;
        }
      }
    }
    return found;
  }
  // The text of `value`; null for none or another kind.
  static const std::string* text(const nlohmann::json* value) {
    return value != nullptr ? value->get_ptr<const std::string*>() : nullptr;
  }
  // `value` when it is an object that holds entries; null for none, another kind or an empty
  // object.
  static const nlohmann::json* group(const nlohmann::json* value) {
    return value != nullptr && value->is_object() && !value->empty() ? value : nullptr;
  }
  // A URI reference is a URI or a relative reference; most texts here are URIs, so the one is
  // tried before the other instead of both at once.
  static bool isURL(std::string_view text) {
    return !text.empty() && (boost::urls::parse_uri(text) || boost::urls::parse_relative_ref(text));
  }
  static bool usablePrefix(std::string_view text) {
    if (text.empty()) return false;
    // A relative reference has no scheme, so only a URI can be a usable prefix.
    auto parts = boost::urls::parse_uri(text);
    return parts && boost::urls::grammar::ci_is_equal(parts->scheme(), "https") && parts->has_authority() &&
           !parts->encoded_host().empty() && !parts->has_query() && !parts->has_fragment();
  }
  static std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    double d = value.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }

  void add(std::string_view name, std::string_view value) {
    assert(count_ < maxParameters);
    parameters_[count_++] = {name, value};
  }
  // Text or not there at all; any other kind leaves the parameter out.
  void addText(const nlohmann::json* value, std::string_view name) {
    if (const std::string* t = text(value)) add(name, *t);
  }
  // Text when there; text that is no URL leaves the parameter out. False for another kind.
  bool addURL(const nlohmann::json* value, std::string_view name) {
    if (value == nullptr) return true;
    const std::string* url = value->get_ptr<const std::string*>();
    if (url == nullptr) return false;
    if (isURL(*url)) add(name, *url);
    return true;
  }

  // Sized once for the worst case, every byte encoded as three, then cut to what was written:
  // one pass over each value, one table look-up and one four-byte store per byte.
  std::string encode(std::string_view prefix) const {
    const std::string_view start = !prefix.empty() && prefix.back() == '/' ? "?" : "/?";
    size_t size = prefix.size() + start.size() + count_ - 1;
    for (size_t i = 0; i < count_; ++i) size += parameters_[i].name.size() + 1 + 3 * parameters_[i].value.size();
    size += 1;  // the last four-byte store may reach one byte past the last "%XX"
    std::string out(size, '\0');
    char* at = out.data();
    auto put = [&at](std::string_view text) {
      std::memcpy(at, text.data(), text.size());
      at += text.size();
    };
    put(prefix);
    put(start);
    for (size_t i = 0; i < count_; ++i) {
      if (i != 0) *at++ = '&';
      put(parameters_[i].name);
      *at++ = '=';
      for (char c : parameters_[i].value) {
        const Escape& e = escapes[static_cast<unsigned char>(c)];
        std::memcpy(at, &e, sizeof e);
        at += e.size;
      }
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
  }

  // How a byte is written: unreserved as it is, any other as "%XX" in upper-case hex, of
  // which `size` bytes count. An entry is four bytes, stored whole.
  struct Escape {
    char bytes[3];
    unsigned char size;
  };
  static_assert(sizeof(Escape) == 4);
  static constexpr std::array<Escape, 256> escapes = [] {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::array<Escape, 256> table{};
    for (size_t b = 0; b < 256; ++b) {
      if (boost::urls::unreserved_chars(static_cast<unsigned char>(b))) {
        table[b] = {{static_cast<char>(b), 0, 0}, 1};
      } else {
        table[b] = {{'%', hex[b >> 4], hex[b & 15]}, 3};
      }
    }
    return table;
  }();

  static constexpr size_t maxParameters = 22;  // the link and every option of every group
  std::array<Parameter, maxParameters> parameters_{};
  size_t count_ = 0;
  std::array<char, 24> version_{};  // the Android minimum version's digits
};

// Where the fair reference hands its answer, as a plugin call hands its own to the call's
// responder.
using Responder = std::function<void(const nlohmann::json&)>;

// One iteration of the fair reference: the long-URL line is made in a buffer that lives across
// iterations and goes to `sink` as foundation::print hands a line over; the answer goes to
// `respond` and is let go before the function returns, as a call's answer is. False, with no
// answer, when an option is unusable. Out of line so that bench/instructions can count it alone.
[[gnu::noinline]] bool referenceCreateLink(LongLinkReference& reference, const nlohmann::json& options,
                                           std::string& line, foundation::OutputSink& sink, const Responder& respond) {
  std::optional<std::string> longURL = reference.build(options);
  if (!longURL) return false;
  line.assign("The long URL is: ").append(*longURL).push_back('\n');
  sink.write(line);
  nlohmann::json answer(nlohmann::json::value_t::object);
  answer.emplace("value", std::move(*longURL));
  respond(answer);
  return true;
}

// Fresh createDynamicLink calls on the same options, as the web content makes them: each is
// answered once, so each iteration takes a new one. They are made, and let go, in batches
// outside the timed part, since copying the web's options into a call, and freeing them, is
// the caller's work. The road and its fair reference read their options from calls made
// alike, so that both find their input in the same state of the heap and caches.
class FreshCalls {
 public:
  explicit FreshCalls(const nlohmann::json& options) : options_(options) { calls_.reserve(batch); }
  FreshCalls(const FreshCalls&) = delete;
  FreshCalls& operator=(const FreshCalls&) = delete;

  const std::shared_ptr<bridge::PluginCall>& next(benchmark::State& state) {
    if (next_ == calls_.size()) {
      state.PauseTiming();
      calls_.clear();
      for (size_t i = 0; i < batch; ++i) {
        calls_.push_back(std::make_shared<bridge::PluginCall>("createDynamicLink", options_, discard_));
      }
      next_ = 0;
      state.ResumeTiming();
    }
    return calls_[next_++];
  }

 private:
  static constexpr size_t batch = 256;
  const nlohmann::json& options_;
  const bridge::PluginCall::Responder discard_ = [](const bridge::CallAnswer& answer) {
    benchmark::DoNotOptimize(&answer);
  };
  std::vector<std::shared_ptr<bridge::PluginCall>> calls_;
  size_t next_ = 0;
};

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

  // The fair reference must write and answer what the road does, or the two measure different
  // things.
  const nlohmann::json options = linkOptions();
  nlohmann::json answered;
  bench::CapturingSink printed;
  {
    foundation::ScopedOutputRedirect redirect(foundation::Stream::standardOutput, printed);
    plugin->createDynamicLink(
        std::make_shared<bridge::PluginCall>("createDynamicLink", options, [&](const bridge::CallAnswer& answer) {
          if (const auto* data = std::get_if<nlohmann::json>(&answer)) answered = *data;
        }));
  }
  if (answered.is_null()) {
    state.SkipWithError("createDynamicLink does not answer a long URL");
    return;
  }
  LongLinkReference fair;
  bench::CapturingSink fairPrinted;
  std::string fairLine;
  nlohmann::json fairAnswered;
  if (!referenceCreateLink(fair, options, fairLine, fairPrinted,
                           [&](const nlohmann::json& answer) { fairAnswered = answer; }) ||
      fairAnswered != answered || fairPrinted.take() != printed.take()) {
    state.SkipWithError("createDynamicLink writes or answers other text than its fair reference");
    return;
  }

  FreshCalls fresh(options);
  for (auto _ : state) {
    const auto& call = fresh.next(state);
    plugin->createDynamicLink(call);
    benchmark::DoNotOptimize(call->isAnswered());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CreateDynamicLink)->Apply(bench::honourFixedIterations);

void CreateDynamicLinkFairReference(benchmark::State& state) {
  const nlohmann::json options = linkOptions();
  LongLinkReference reference;
  foundation::DiscardingSink dropped;
  foundation::OutputSink& sink = bench::opaque(dropped);
  const Responder discard = [](const nlohmann::json& answer) { benchmark::DoNotOptimize(&answer); };
  std::string line;
  FreshCalls fresh(options);
  for (auto _ : state) {
    bool answered = referenceCreateLink(reference, fresh.next(state)->options(), line, sink, discard);
    benchmark::DoNotOptimize(answered);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CreateDynamicLinkFairReference)->Apply(bench::honourFixedIterations);

}  // namespace

BENCHMARK_MAIN();
