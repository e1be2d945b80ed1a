#include "platform/dynamic-links/DynamicLinkComponents.h"

#include <array>
#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url_view.hpp>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/VerboseLog.h"

namespace dynamiclinks {

namespace {

// How each byte of a long URL's names and values is written: unreserved characters as they are,
// every other byte as "%XX" in upper-case hex. Each entry is four bytes written whole, of which
// `size` count, so that encoding is one look-up and one store per byte.
struct Encoded {
  std::array<char, 3> bytes;
  std::uint8_t size;
};

constexpr std::array<Encoded, 256> encodingTable = [] {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::array<Encoded, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    char c = static_cast<char>(byte);
    table[byte] = boost::urls::unreserved_chars(static_cast<unsigned char>(byte))
                      ? Encoded{{c, 0, 0}, 1}
                      : Encoded{{'%', hex[byte >> 4], hex[byte & 15]}, 3};
  }
  return table;
}();

// A parameter of the long URL, in order: its name and its value, unencoded.
struct Parameter {
  std::string_view name;
  std::string_view value;
};

// The most parameters a long URL can have: the link and every parameter of every group.
constexpr std::size_t maxParameters = 22;

class Parameters {
 public:
  void add(std::string_view name, std::string_view value) { parameters_[count_++] = {name, value}; }
  void addIfSet(std::string_view name, const OptionalText& value) {
    if (value) add(name, *value);
  }
  void addIfSet(std::string_view name, const OptionalURL& value) {
    if (value) add(name, value->absoluteString());
  }

  // The prefix, then "?" (after "/" when the prefix lacks one) and the parameters as
  // name=value pairs joined by "&", the values percent-encoded. Written in one pass into a
  // buffer that the thread keeps, sized for the worst case, then copied once into the URL.
  foundation::URL compose(std::string_view prefix) const {
    const std::string_view query = !prefix.empty() && prefix.back() == '/' ? "?" : "/?";
    // Every value byte may take three; with an "=" and an "&" for each parameter, one of which
    // is not written, that leaves the byte that the last four-byte store may reach past.
    std::size_t bound = prefix.size() + query.size() + 2 * count_;
    for (std::size_t i = 0; i < count_; ++i) bound += parameters_[i].name.size() + 3 * parameters_[i].value.size();
    // Reused below a bound, so that no long URL costs a large allocation; a rare larger one
    // gets a buffer of its own that does not stay.
    constexpr std::size_t kept = std::size_t{64} * 1024;
    thread_local std::string reused;
    std::string once;
    std::string& buffer = bound <= kept ? reused : once;
    if (buffer.size() < bound) buffer.resize(bound);

    char* at = buffer.data();
    auto put = [&at](std::string_view text) {
      std::memcpy(at, text.data(), text.size());
      at += text.size();
    };
    put(prefix);
    put(query);
    for (std::size_t i = 0; i < count_; ++i) {
      if (i != 0) *at++ = '&';
      put(parameters_[i].name);
      *at++ = '=';
      for (char c : parameters_[i].value) {
        const Encoded& encoded = encodingTable[static_cast<unsigned char>(c)];
        std::memcpy(at, &encoded, sizeof encoded);
        at += encoded.size;
      }
    }
    // The prefix was checked to be an absolute URL without query or fragment, and every name
    // and value after it is unreserved or percent-encoded, so the text is a URL by construction.
    return foundation::URL::fromComposedString(
        std::string_view(buffer.data(), static_cast<std::size_t>(at - buffer.data())));
  }

 private:
  std::array<Parameter, maxParameters> parameters_{};
  std::size_t count_ = 0;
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
    foundation::URL link, std::string domainURIPrefix) {
  auto components = std::make_shared<DynamicLinkComponents>(Key(), std::move(link), std::move(domainURIPrefix));
  // Parsed where the components keep the text, so that the parts they keep point into it.
  const std::string& prefix = components->domainURIPrefix_;
  // A usable prefix has a scheme, so it is parsed as a URI: a relative reference is no use.
  auto parts = boost::urls::parse_uri(prefix);
  bool usable = parts && parts->has_scheme() && boost::urls::grammar::ci_is_equal(parts->scheme(), "https") &&
                parts->has_authority() && !parts->encoded_host().empty() && !parts->has_query() &&
                !parts->has_fragment();
  // The prefix is the web content's text, checked or not: escaped, it stays on its line.
  foundation::verbose([&] {
    return "dynamic links: components for " + std::string(components->link_.absoluteString()) + " on " +
           foundation::escapedText(prefix) + (usable ? "" : ": refused, the prefix is no https URL with a host");
  });
  if (!usable) return nullptr;
  components->prefixParts_ = *parts;
  return components;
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
  return parameters.compose(domainURIPrefix_);
}

void DynamicLinkComponents::shortenWithCompletion(ShortenCompletion completion) const {
  DynamicLinks::dynamicLinks().shortenLink(*this, std::move(completion));
}

}  // namespace dynamiclinks
