#include "plugins/dynamic-links/LinkParameters.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace KorvaneDynamicLinks {

namespace {

using dynamiclinks::DynamicLinkComponents;
using dynamiclinks::OptionalText;
using dynamiclinks::OptionalURL;
using foundation::InputError;
using foundation::Result;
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

std::string mustBeText(const json& value) { return std::string("must be text, not ") + kindOf(value); }

// One option group of the call, as the common rules read it. The reader names the keys it
// reads, in its group's order, and asks for them by their place in that list; the group is
// looked through once for all of them. Values are the call's, valid while the call lives.
template <std::size_t N>
class OptionGroup {
 public:
  using Keys = std::array<std::string_view, N>;

  // None for a group that is absent, not an object or empty: such a group is skipped.
  static std::optional<OptionGroup> read(const bridge::PluginCall& call, std::string_view name, const Keys& keys) {
    const json* group = call.getObject(name);
    if (group == nullptr || group->empty()) return std::nullopt;
    return OptionGroup(name, *group, keys);
  }

  // The value under the key, or null when the group does not hold it.
  const json* find(std::size_t key) const { return found_[key]; }

  InputError error(std::size_t key, std::string reason) const {
    std::string path;
    path.reserve(name_.size() + 1 + keys_[key].size());
    path.append(name_).append(".").append(keys_[key]);
    return InputError{std::move(path), std::move(reason)};
  }

  // Forced conversion to text, for a key that must be there.
  Result<const std::string*> requiredText(std::size_t key) const {
    const json* value = find(key);
    if (value == nullptr) return error(key, "is missing");
    if (!value->is_string()) return error(key, mustBeText(*value));
    return &value->get_ref<const std::string&>();
  }

  // Conditional conversion to text: text, or none for any other kind. Absent: not set.
  template <class Set>
  void conditionalText(std::size_t key, Set&& set) const {
    if (const json* value = find(key)) {
      set(value->is_string() ? OptionalText(std::in_place, value->get_ref<const std::string&>()) : std::nullopt);
    }
  }

  // Forced conversion to text, then text to URL: none for text that does not parse.
  template <class Set>
  Result<void> url(std::size_t key, Set&& set) const {
    const json* value = find(key);
    if (value == nullptr) return {};
    if (!value->is_string()) return error(key, mustBeText(*value));
    set(foundation::URL::fromString(value->get_ref<const std::string&>()));
    return {};
  }

 private:
  OptionGroup(std::string_view name, const json& group, const Keys& keys) : name_(name), keys_(keys) {
    for (const auto& [key, value] : group.get_ref<const json::object_t&>()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (key == keys[i]) {
          found_[i] = &value;
          break;
        }
      }
    }
  }

  std::string_view name_;
  const Keys& keys_;
  std::array<const json*, N> found_{};
};

// What is wrong with a required text option that the call does not hold as text.
InputError missingText(const bridge::PluginCall& call, const char* option) {
  auto it = call.options().find(option);
  if (it == call.options().end()) return InputError{option, "is missing"};
  return InputError{option, mustBeText(*it)};
}

}  // namespace

Result<void> applyAndroidParameters(const bridge::PluginCall& call, DynamicLinkComponents& components) {
  enum Key : std::size_t { packageName, minimumVersion, fallbackUrl };
  static constexpr OptionGroup<3>::Keys keys = {"packageName", "minimumVersion", "fallbackUrl"};
  auto group = OptionGroup<3>::read(call, "androidParameters", keys);
  if (!group) return {};
  auto name = group->requiredText(packageName);
  if (!name) return name.error();
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkAndroidParameters>(**name);
  if (const json* value = group->find(minimumVersion)) {
    auto version = wholeNumber(*value);
    if (!version) {
      return group->error(minimumVersion, std::string("must be a whole number in the 64-bit range, not ") +
                                              (value->is_number() ? "this number" : kindOf(*value)));
    }
    parameters->setMinimumVersion(*version);
  }
  auto& p = *parameters;
  if (auto read = group->url(fallbackUrl, [&](OptionalURL u) { p.setFallbackURL(std::move(u)); }); !read) {
    return read;
  }
  components.setAndroidParameters(std::move(parameters));
  return {};
}

Result<void> applyIosParameters(const bridge::PluginCall& call, DynamicLinkComponents& components) {
  enum Key : std::size_t {
    bundleId,
    appStoreId,
    fallbackUrl,
    customScheme,
    ipadFallbackUrl,
    ipadBundleId,
    minimumVersion
  };
  static constexpr OptionGroup<7>::Keys keys = {"bundleId",        "appStoreId",   "fallbackUrl",   "customScheme",
                                                "ipadFallbackUrl", "ipadBundleId", "minimumVersion"};
  auto group = OptionGroup<7>::read(call, "iosParameters", keys);
  if (!group) return {};
  auto bundle = group->requiredText(bundleId);
  if (!bundle) return bundle.error();
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkIOSParameters>(**bundle);
  auto& p = *parameters;
  group->conditionalText(appStoreId, [&](OptionalText t) { p.setAppStoreID(std::move(t)); });
  if (auto read = group->url(fallbackUrl, [&](OptionalURL u) { p.setFallbackURL(std::move(u)); }); !read) {
    return read;
  }
  group->conditionalText(customScheme, [&](OptionalText t) { p.setCustomScheme(std::move(t)); });
  if (auto read = group->url(ipadFallbackUrl, [&](OptionalURL u) { p.setIPadFallbackURL(std::move(u)); }); !read) {
    return read;
  }
  group->conditionalText(ipadBundleId, [&](OptionalText t) { p.setIPadBundleID(std::move(t)); });
  group->conditionalText(minimumVersion, [&](OptionalText t) { p.setMinimumAppVersion(std::move(t)); });
  components.setIOSParameters(std::move(parameters));
  return {};
}

Result<void> applyGoogleAnalyticsParameters(const bridge::PluginCall& call, DynamicLinkComponents& components) {
  enum Key : std::size_t { source, medium, campaign, term, content };
  static constexpr OptionGroup<5>::Keys keys = {"source", "medium", "campaign", "term", "content"};
  auto group = OptionGroup<5>::read(call, "googleAnalytics", keys);
  if (!group) return {};
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkGoogleAnalyticsParameters>();
  auto& p = *parameters;
  group->conditionalText(source, [&](OptionalText t) { p.setSource(std::move(t)); });
  group->conditionalText(medium, [&](OptionalText t) { p.setMedium(std::move(t)); });
  group->conditionalText(campaign, [&](OptionalText t) { p.setCampaign(std::move(t)); });
  group->conditionalText(term, [&](OptionalText t) { p.setTerm(std::move(t)); });
  group->conditionalText(content, [&](OptionalText t) { p.setContent(std::move(t)); });
  components.setAnalyticsParameters(std::move(parameters));
  return {};
}

Result<void> applyItunesConnectAnalyticsParameters(const bridge::PluginCall& call, DynamicLinkComponents& components) {
  enum Key : std::size_t { providerToken, affiliateToken, campaignToken };
  static constexpr OptionGroup<3>::Keys keys = {"providerToken", "affiliateToken", "campaignToken"};
  auto group = OptionGroup<3>::read(call, "iTunesConnectAnalytics", keys);
  if (!group) return {};
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkItunesConnectAnalyticsParameters>();
  auto& p = *parameters;
  group->conditionalText(providerToken, [&](OptionalText t) { p.setProviderToken(std::move(t)); });
  group->conditionalText(affiliateToken, [&](OptionalText t) { p.setAffiliateToken(std::move(t)); });
  group->conditionalText(campaignToken, [&](OptionalText t) { p.setCampaignToken(std::move(t)); });
  components.setITunesConnectParameters(std::move(parameters));
  return {};
}

Result<void> applySocialMetaTagParameters(const bridge::PluginCall& call, DynamicLinkComponents& components) {
  enum Key : std::size_t { title, description, imageUrl };
  static constexpr OptionGroup<3>::Keys keys = {"title", "description", "imageUrl"};
  auto group = OptionGroup<3>::read(call, "socialMeta", keys);
  if (!group) return {};
  auto parameters = std::make_shared<dynamiclinks::DynamicLinkSocialMetaTagParameters>();
  auto& p = *parameters;
  group->conditionalText(title, [&](OptionalText t) { p.setTitle(std::move(t)); });
  group->conditionalText(description, [&](OptionalText t) { p.setDescriptionText(std::move(t)); });
  if (auto read = group->url(imageUrl, [&](OptionalURL u) { p.setImageURL(std::move(u)); }); !read) return read;
  components.setSocialMetaTagParameters(std::move(parameters));
  return {};
}

Result<LongLink> readLinkRequest(const bridge::PluginCall& call, LinkTest linkTest) {
  const std::string* uri = call.getString("uri");
  if (uri == nullptr) return missingText(call, "uri");
  std::optional<foundation::URL> link = foundation::URL::fromString(*uri);
  // The long-link method tests the link as soon as it is made, the short-link method only
  // once it holds the prefix as text: for options with neither a URL under "uri" nor text
  // under "domainUriPrefix", the one names "uri" and the other "domainUriPrefix". The web
  // content sees the option named, so each method keeps its own order.
  auto notAURL = [] { return InputError{"uri", "is not a URL"}; };
  if (!link && linkTest == LinkTest::beforePrefix) return notAURL();
  const std::string* prefix = call.getString("domainUriPrefix");
  if (prefix == nullptr) return missingText(call, "domainUriPrefix");
  if (!link) return notAURL();
  auto components = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(std::move(*link), *prefix);
  if (!components) {
    return InputError{"domainUriPrefix",
                      "gives no link components: it must be an https URL with a host and no query or fragment"};
  }
  using Reader = Result<void> (*)(const bridge::PluginCall&, DynamicLinkComponents&);
  for (Reader reader : {&applyAndroidParameters, &applyIosParameters, &applyGoogleAnalyticsParameters,
                        &applyItunesConnectAnalyticsParameters, &applySocialMetaTagParameters}) {
    if (auto read = reader(call, *components); !read) return read.error();
  }
  auto longURL = components->url();
  if (!longURL) return InputError{"domainUriPrefix", "gives no long URL"};
  return LongLink{std::move(components), std::move(*longURL)};
}

void rejectInvalidOption(bridge::PluginCall& call, const InputError& error) {
  call.reject("Unable to create link", "INVALID_OPTION", std::nullopt,
              nlohmann::json{{"option", error.path}, {"reason", error.reason}});
}

}  // namespace KorvaneDynamicLinks
