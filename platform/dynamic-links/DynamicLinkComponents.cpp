#include "platform/dynamic-links/DynamicLinkComponents.h"

#include <algorithm>
#include <array>
#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url_view.hpp>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/VerboseLog.h"

namespace dynamiclinks {

namespace {

// Which bytes stand as they are in a long URL's values: letters, digits, "-", ".", "_", "~".
constexpr std::array<bool, 256> unreserved = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = boost::urls::unreserved_chars(static_cast<unsigned char>(byte));
  }
  return table;
}();

// Writes `value` percent-encoded from `at` and answers where it ends: unreserved characters as
// they are, every other byte as "%XX" in upper-case hex. REQUIRES: room for three bytes a byte.
char* writeEncoded(char* at, std::string_view value) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (unreserved[byte]) {
      *at++ = c;
    } else {
      *at++ = '%';
      *at++ = hex[byte >> 4];
      *at++ = hex[byte & 15];
    }
  }
  return at;
}

// The parameters of a long URL, in order: each name with its value, unencoded.
class Parameters {
  struct Parameter {
    std::string_view name;
    std::string_view value;
  };

 public:
  // Room for the link and every parameter of every group, so that the list does not grow.
  Parameters() { parameters_.reserve(22); }

  void add(std::string_view name, std::string_view value) { parameters_.push_back({name, value}); }
  void addIfSet(std::string_view name, const OptionalText& value) {
    if (value) add(name, *value);
  }
  void addIfSet(std::string_view name, const OptionalURL& value) {
    if (value) add(name, value->absoluteString());
  }

  // The prefix, then "?" (after "/" when the prefix lacks one) and the parameters as
  // name=value pairs joined by "&", the values percent-encoded.
  std::string compose(std::string_view prefix) const {
    const std::string_view query = !prefix.empty() && prefix.back() == '/' ? "?" : "/?";
    // Written in room for the worst case, every value byte as three with an "=" and an "&" for
    // each parameter, then cut to what was written.
    std::size_t room = prefix.size() + query.size();
    for (const Parameter& p : parameters_) room += p.name.size() + 3 * p.value.size() + 2;
    std::string text(room, '\0');
    char* at = text.data();
    auto put = [&at](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
    put(prefix);
    put(query);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
      if (i != 0) *at++ = '&';
      put(parameters_[i].name);
      *at++ = '=';
      at = writeEncoded(at, parameters_[i].value);
    }
    const auto written = static_cast<std::size_t>(at - text.data());
    assert(written <= room);
    text.resize(written);
    return text;
  }

 private:
  std::vector<Parameter> parameters_;
};

// Holds a group on the components, traced as "NAME parameters set" (or "set to none").
template <class Group>
void setGroup(std::shared_ptr<Group>& held, std::shared_ptr<Group> group, std::string_view name) {
  foundation::verbose([&] {
    std::string message = "dynamic links: ";
    message.append(name).append(group ? " parameters set" : " parameters set to none");
    return message;
  });
  held = std::move(group);
}

}  // namespace

std::shared_ptr<DynamicLinkComponents> DynamicLinkComponents::componentsWithLinkDomainURIPrefix(
    foundation::URL link, std::string_view domainURIPrefix) {
  std::optional<foundation::URL> prefix = foundation::URL::fromString(std::string(domainURIPrefix));
  boost::urls::url_view parts = prefix ? prefix->parts() : boost::urls::url_view();
  bool usable = parts.has_scheme() && boost::urls::grammar::ci_is_equal(parts.scheme(), "https") &&
                parts.has_authority() && !parts.encoded_host().empty() && !parts.has_query() && !parts.has_fragment();
  // The prefix is the web content's text, checked or not: escaped, it stays on its line.
  foundation::verbose([&] {
    return "dynamic links: components for " + std::string(link.absoluteString()) + " on " +
           foundation::escapedText(domainURIPrefix) +
           (usable ? "" : ": refused, the prefix is no https URL with a host");
  });
  if (!usable) return nullptr;
  return std::make_shared<DynamicLinkComponents>(Key(), std::move(link), std::move(*prefix));
}

void DynamicLinkComponents::setAndroidParameters(std::shared_ptr<DynamicLinkAndroidParameters> p) {
  setGroup(android_, std::move(p), "android");
}

void DynamicLinkComponents::setIOSParameters(std::shared_ptr<DynamicLinkIOSParameters> p) {
  setGroup(iOS_, std::move(p), "iOS");
}

void DynamicLinkComponents::setAnalyticsParameters(std::shared_ptr<DynamicLinkGoogleAnalyticsParameters> p) {
  setGroup(analytics_, std::move(p), "analytics");
}

void DynamicLinkComponents::setITunesConnectParameters(std::shared_ptr<DynamicLinkItunesConnectAnalyticsParameters> p) {
  setGroup(iTunesConnect_, std::move(p), "iTunes Connect analytics");
}

void DynamicLinkComponents::setSocialMetaTagParameters(std::shared_ptr<DynamicLinkSocialMetaTagParameters> p) {
  setGroup(social_, std::move(p), "social meta tag");
}

OptionalURL DynamicLinkComponents::url() const {
  OptionalURL composed = composeURL();
  foundation::verbose([&] {
    return "dynamic links: long URL " + (composed ? std::string(composed->absoluteString()) : std::string("none"));
  });
  return composed;
}

OptionalURL DynamicLinkComponents::composeURL() const {
  Parameters parameters;
  parameters.add("link", link_.absoluteString());
  std::array<char, 20> version{};  // the digits of any 64-bit number
  if (android_) {
    parameters.add("apn", android_->packageName());
    if (android_->minimumVersion()) {
      auto written = std::to_chars(version.data(), version.data() + version.size(), *android_->minimumVersion());
      parameters.add("amv", std::string_view(version.data(), static_cast<std::size_t>(written.ptr - version.data())));
    }
    parameters.addIfSet("afl", android_->fallbackURL());
  }
  if (iOS_) {
    parameters.add("ibi", iOS_->bundleID());
    parameters.addIfSet("isi", iOS_->appStoreID());
    parameters.addIfSet("ifl", iOS_->fallbackURL());
    parameters.addIfSet("ius", iOS_->customScheme());
    parameters.addIfSet("ipfl", iOS_->iPadFallbackURL());
    parameters.addIfSet("ipbi", iOS_->iPadBundleID());
    parameters.addIfSet("imv", iOS_->minimumAppVersion());
  }
  if (analytics_) {
    parameters.addIfSet("utm_source", analytics_->source());
    parameters.addIfSet("utm_medium", analytics_->medium());
    parameters.addIfSet("utm_campaign", analytics_->campaign());
    parameters.addIfSet("utm_term", analytics_->term());
    parameters.addIfSet("utm_content", analytics_->content());
  }
  if (iTunesConnect_) {
    parameters.addIfSet("pt", iTunesConnect_->providerToken());
    parameters.addIfSet("at", iTunesConnect_->affiliateToken());
    parameters.addIfSet("ct", iTunesConnect_->campaignToken());
  }
  if (social_) {
    parameters.addIfSet("st", social_->title());
    parameters.addIfSet("sd", social_->descriptionText());
    parameters.addIfSet("si", social_->imageURL());
  }
  // The prefix is a URI without query or fragment, and every name and value after it is
  // unreserved or percent-encoded: the text is a URI by construction.
  return foundation::URL::fromComposedString(parameters.compose(domainURIPrefix()));
}

void DynamicLinkComponents::shortenWithCompletion(ShortenCompletion completion) const {
  DynamicLinks::dynamicLinks().shortenLink(*this, std::move(completion));
}

}  // namespace dynamiclinks
