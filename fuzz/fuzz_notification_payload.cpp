// Notification payloads, as the bridge runtime posts them for opened URLs and universal links,
// delivered to a loaded dynamic-link plugin. The bytes are decoded into a platform value: most
// often a dictionary, with or without a "url", whose values may be of any kind.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/bridge/Bridge.h"
#include "platform/bridge/Notifications.h"
#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WorkQueue.h"
#include "plugins/dynamic-links/DynamicLinksPlugin.h"

namespace {

// The web content's side, which drops what it receives but checks that events are the
// plugin's own.
class QuietWebContent final : public bridge::WebContent {
 public:
  void receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) override {
    if (pluginName != "DynamicLinksPlugin" || eventName != "deepLinkOpen") {
      fuzzing::broken("unexpected event " + pluginName + "." + eventName);
    }
    if (!data.is_object() || !data.contains("url") || !data["url"].is_string()) {
      fuzzing::broken("a deepLinkOpen event without a url");
    }
  }
};

// Beginnings that lead a URL to the roads the plugin knows: the bundle's custom scheme, the
// associated domain, and a web host that is not associated.
constexpr const char* urlBeginnings[] = {
    "",
    "com.korvane.app://google/link/?deep_link_id=",
    "COM.KORVANE.APP://google/link?",
    "https://korvane.page.link/",
    "https://korvane.page.link/?link=",
    "http://KORVANE.page.link/s/",
    "https://example.com/?link=",
    "fb123456789012345://authorize?",
};

class Decoder {
 public:
  explicit Decoder(FuzzedDataProvider& data) : data_(data) {}

  // A URL parsed from the bytes; text the parser refuses stays text, as a payload whose "url"
  // holds text has no URL.
  foundation::Value urlValue() {
    std::string text = data_.PickValueInArray(urlBeginnings);
    text += data_.ConsumeRandomLengthString(96);
    if (auto parsed = foundation::URL::fromString(text)) return foundation::Value(*parsed);
    return foundation::Value(text);
  }

  foundation::Value value(int depth) {
    switch (data_.ConsumeIntegralInRange<int>(0, depth > 0 ? 9 : 6)) {
      case 0:
        return foundation::Value();
      case 1:
        return foundation::Value(data_.ConsumeBool());
      case 2:
        return foundation::Value(data_.ConsumeIntegral<std::int64_t>());
      case 3:
        return foundation::Value(data_.ConsumeFloatingPoint<double>());
      case 4:
        return foundation::Value(data_.ConsumeRandomLengthString(96));
      case 5:
      case 6:
        return urlValue();
      case 7: {
        foundation::Array list;
        std::size_t n = data_.ConsumeIntegralInRange<std::size_t>(0, 4);
        for (std::size_t i = 0; i < n && data_.remaining_bytes() > 0; ++i) list.push_back(value(depth - 1));
        return foundation::Value(std::move(list));
      }
      case 8:
        return foundation::Value(dictionary(depth - 1, false));
      default:
        return foundation::Value(foundation::Object(std::make_shared<int>(0), data_.ConsumeRandomLengthString(16)));
    }
  }

  foundation::Dictionary dictionary(int depth, bool payload) {
    foundation::Dictionary entries;
    if (payload && data_.ConsumeBool()) entries.emplace("url", data_.ConsumeBool() ? urlValue() : value(depth));
    std::size_t n = data_.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < n && data_.remaining_bytes() > 0; ++i) {
      std::string key = data_.ConsumeBool() ? "options" : data_.ConsumeRandomLengthString(16);
      entries.insert_or_assign(std::move(key), value(depth));
    }
    return entries;
  }

  // What a notification carries: mostly a dictionary, sometimes nothing or another kind.
  std::optional<foundation::Value> object() {
    switch (data_.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        return std::nullopt;
      case 1:
        return value(2);
      default:
        return foundation::Value(dictionary(3, true));
    }
  }

 private:
  FuzzedDataProvider& data_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::quietProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const bool listening = data.ConsumeBool();
  const bool openedFirst = data.ConsumeBool();
  Decoder decoder(data);
  std::optional<foundation::Value> payload = decoder.object();
  // FUZZ_SHOW=1 shows the decoded payload, for reading a finding.
  // Nothing in this process sets the environment, so reading it from any thread is safe.
  static const bool show = std::getenv("FUZZ_SHOW") != nullptr;  // NOLINT(concurrency-mt-unsafe)
  if (show) std::fprintf(stderr, "payload: %s\n", payload ? payload->debugDescription().c_str() : "(none)");

  // One input, one phone: its own notification center and link service.
  foundation::NotificationCenter center;
  foundation::NotificationCenter::Override centerOverride(center);
  dynamiclinks::EmbeddedDynamicLinks links;
  dynamiclinks::DynamicLinks::Override linksOverride(links);

  QuietWebContent web;
  {
    auto bridge = std::make_shared<bridge::Bridge>(web);
    bridge->loadPlugins();
    auto plugin =
        std::dynamic_pointer_cast<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge->plugin("DynamicLinksPlugin"));
    if (!plugin) fuzzing::broken("the dynamic-link plugin did not load");
    if (listening) bridge->addListener("DynamicLinksPlugin", "deepLinkOpen");

    const char* first = openedFirst ? bridge::BridgeOpenURLNotification : bridge::BridgeOpenUniversalLinkNotification;
    const char* second = openedFirst ? bridge::BridgeOpenUniversalLinkNotification : bridge::BridgeOpenURLNotification;
    center.postNotificationNameObject(first, payload);
    center.postNotificationNameObject(second, payload);
    // Whatever the bytes hold beyond the first payload: a second one, as links keep coming.
    if (data.remaining_bytes() > 0) {
      std::optional<foundation::Value> another = decoder.object();
      if (show) std::fprintf(stderr, "payload: %s\n", another ? another->debugDescription().c_str() : "(none)");
      center.postNotificationNameObject(data.ConsumeBool() ? first : second, another);
    }
    // A listener that comes late receives what was held for it.
    if (!listening) {
      foundation::WorkQueue::platform().waitUntilIdle();
      bridge->addListener("DynamicLinksPlugin", "deepLinkOpen");
    }
    foundation::WorkQueue::platform().waitUntilIdle();
  }
  foundation::WorkQueue::platform().waitUntilIdle();
  return 0;
}
