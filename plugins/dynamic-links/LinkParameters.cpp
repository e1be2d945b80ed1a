#include "LinkParameters.h"

#include <cmath>
#include <functional>
#include <limits>

namespace KorvaneDynamicLinks {

namespace {

using dynamiclinks::OptionalText;
using dynamiclinks::OptionalURL;
using nlohmann::json;

const char* kindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::string:
      return "text";
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    default:
      return "a number";
  }
}

// A whole number within the range of a 64-bit signed integer.
std::optional<std::int64_t> wholeNumber(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 2^63 is the first double past the range; -2^63 is in it.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// One option group of the call, as the common rules read it.
class OptionGroup {
 public:
  OptionGroup(const bridge::PluginCall& call, const char* key) : key_(key), group_(call.getObject(key)) {}

  bool isEmpty() const { return group_ == nullptr || group_->empty(); }

  // The value under `key`, or null when the group does not hold it.
  const json* find(const char* key) const {
    auto it = group_->find(key);
    return it == group_->end() ? nullptr : &*it;
  }

  OptionError error(const char* key, std::string reason) const {
    return OptionError{std::string(key_) + "." + key, std::move(reason)};
  }

  // Forced conversion to text, for a key that must be there.
  ReadResult requiredText(const char* key, std::string& out) const {
    const json* value = find(key);
    if (value == nullptr) return error(key, "is missing");
    if (!value->is_string()) return error(key, std::string("must be text, not ") + kindOf(*value));
    out = value->get<std::string>();
    return std::nullopt;
  }

  // Conditional conversion to text: text, or none for any other kind. Absent: not set.
  void conditionalText(const char* key, const std::function<void(OptionalText)>& set) const {
    if (const json* value = find(key)) {
      set(value->is_string() ? OptionalText(value->get<std::string>()) : std::nullopt);
    }
  }

  // Forced conversion to text, then text to URL: none for text that does not parse.
  ReadResult url(const char* key, const std::function<void(OptionalURL)>& set) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) return error(key, std::string("must be text, not ") + kindOf(*value));
    set(foundation::URL::fromString(value->get_ref<const std::string&>()));
    return std::nullopt;
  }

 private:
  const char* key_;
  const json* group_;
};

}  // namespace

ReadResult applyAndroidParameters(const bridge::PluginCall& call, dynamiclinks::DynamicLinkComponents& components) {
  OptionGroup group(call, "androidParameters");
  if (group.isEmpty()) return std::nullopt;
  std::string packageName;
  if (auto error = group.requiredText("packageName", packageName)) return error;
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkAndroidParameters>(std::move(packageName));
  if (const json* value = group.find("minimumVersion")) {
    auto version = wholeNumber(*value);
    if (!version) {
      return group.error("minimumVersion", std::string("must be a whole number in the 64-bit range, not ") +
                                               (value->is_number() ? "this number" : kindOf(*value)));
    }
    parameters->setMinimumVersion(*version);
  }
  if (auto error = group.url("fallbackUrl", [&](OptionalURL u) { parameters->setFallbackURL(std::move(u)); })) {
    return error;
  }
  components.setAndroidParameters(std::move(parameters));
  return std::nullopt;
}

ReadResult applyIosParameters(const bridge::PluginCall& call, dynamiclinks::DynamicLinkComponents& components) {
  OptionGroup group(call, "iosParameters");
  if (group.isEmpty()) return std::nullopt;
  std::string bundleId;
  if (auto error = group.requiredText("bundleId", bundleId)) return error;
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkIOSParameters>(std::move(bundleId));
  auto& p = *parameters;
  group.conditionalText("appStoreId", [&](OptionalText t) { p.setAppStoreID(std::move(t)); });
  if (auto error = group.url("fallbackUrl", [&](OptionalURL u) { p.setFallbackURL(std::move(u)); })) return error;
  group.conditionalText("customScheme", [&](OptionalText t) { p.setCustomScheme(std::move(t)); });
  if (auto error = group.url("ipadFallbackUrl", [&](OptionalURL u) { p.setIPadFallbackURL(std::move(u)); })) {
    return error;
  }
  group.conditionalText("ipadBundleId", [&](OptionalText t) { p.setIPadBundleID(std::move(t)); });
  group.conditionalText("minimumVersion", [&](OptionalText t) { p.setMinimumAppVersion(std::move(t)); });
  components.setIOSParameters(std::move(parameters));
  return std::nullopt;
}

ReadResult applyGoogleAnalyticsParameters(const bridge::PluginCall& call,
                                          dynamiclinks::DynamicLinkComponents& components) {
  OptionGroup group(call, "googleAnalytics");
  if (group.isEmpty()) return std::nullopt;
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkGoogleAnalyticsParameters>();
  auto& p = *parameters;
  group.conditionalText("source", [&](OptionalText t) { p.setSource(std::move(t)); });
  group.conditionalText("medium", [&](OptionalText t) { p.setMedium(std::move(t)); });
  group.conditionalText("campaign", [&](OptionalText t) { p.setCampaign(std::move(t)); });
  group.conditionalText("term", [&](OptionalText t) { p.setTerm(std::move(t)); });
  group.conditionalText("content", [&](OptionalText t) { p.setContent(std::move(t)); });
  components.setAnalyticsParameters(std::move(parameters));
  return std::nullopt;
}

ReadResult applyItunesConnectAnalyticsParameters(const bridge::PluginCall& call,
                                                 dynamiclinks::DynamicLinkComponents& components) {
  OptionGroup group(call, "iTunesConnectAnalytics");
  if (group.isEmpty()) return std::nullopt;
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkItunesConnectAnalyticsParameters>();
  auto& p = *parameters;
  group.conditionalText("providerToken", [&](OptionalText t) { p.setProviderToken(std::move(t)); });
  group.conditionalText("affiliateToken", [&](OptionalText t) { p.setAffiliateToken(std::move(t)); });
  group.conditionalText("campaignToken", [&](OptionalText t) { p.setCampaignToken(std::move(t)); });
  components.setITunesConnectParameters(std::move(parameters));
  return std::nullopt;
}

ReadResult applySocialMetaTagParameters(const bridge::PluginCall& call,
                                        dynamiclinks::DynamicLinkComponents& components) {
  OptionGroup group(call, "socialMeta");
  if (group.isEmpty()) return std::nullopt;
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkSocialMetaTagParameters>();
  auto& p = *parameters;
  group.conditionalText("title", [&](OptionalText t) { p.setTitle(std::move(t)); });
  group.conditionalText("description", [&](OptionalText t) { p.setDescriptionText(std::move(t)); });
  if (auto error = group.url("imageUrl", [&](OptionalURL u) { p.setImageURL(std::move(u)); })) return error;
  components.setSocialMetaTagParameters(std::move(parameters));
  return std::nullopt;
}

OptionError missingText(const bridge::PluginCall& call, const std::string& option) {
  auto it = call.options().find(option);
  if (it == call.options().end()) return OptionError{option, "is missing"};
  return OptionError{option, std::string("must be text, not ") + kindOf(*it)};
}

std::variant<LongLink, OptionError> buildLongLink(const bridge::PluginCall& call, const foundation::URL& link,
                                                  const std::string& domainUriPrefix) {
  auto components = dynamiclinks::DynamicLinkComponents::componentsWithLinkDomainURIPrefix(link, domainUriPrefix);
  if (!components) {
    return OptionError{"domainUriPrefix",
                       "gives no link components: it must be an https URL with a host and no query or fragment"};
  }
  using Reader = ReadResult (*)(const bridge::PluginCall&, dynamiclinks::DynamicLinkComponents&);
  for (Reader reader : {&applyAndroidParameters, &applyIosParameters, &applyGoogleAnalyticsParameters,
                        &applyItunesConnectAnalyticsParameters, &applySocialMetaTagParameters}) {
    if (auto error = reader(call, *components)) return *error;
  }
  auto longURL = components->url();
  if (!longURL) return OptionError{"domainUriPrefix", "gives no long URL"};
  return LongLink{std::move(components), *longURL};
}

void rejectInvalidOption(bridge::PluginCall& call, const OptionError& error) {
  call.reject("Unable to create link", "INVALID_OPTION", std::nullopt,
              nlohmann::json{{"option", error.option}, {"reason", error.reason}});
}

}  // namespace KorvaneDynamicLinks
