#include "dynamic-links/DynamicLinkComponents.h"

#include <boost/url/encode.hpp>
#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url_view.hpp>

#include "dynamic-links/DynamicLinks.h"
#include "foundation/TextEscaping.h"
#include "foundation/VerboseLog.h"

namespace dynamiclinks {

namespace {

class QueryWriter {
 public:
  explicit QueryWriter(std::string& out) : out_(out) {}
  void add(std::string_view name, std::string_view value) {
    if (!first_) out_.push_back('&');
    first_ = false;
    out_.append(name);
    out_.push_back('=');
    // Encoded in place: one growth of the buffer, no text of its own.
    boost::urls::encoding_opts upperCase;
    size_t start = out_.size();
    size_t size = boost::urls::encoded_size(value, boost::urls::unreserved_chars, upperCase);
    out_.resize(start + size);
    boost::urls::encode(out_.data() + start, size, value, boost::urls::unreserved_chars, upperCase);
  }
  void addIfSet(std::string_view name, const OptionalText& value) {
    if (value) add(name, *value);
  }
  void addIfSet(std::string_view name, const OptionalURL& value) {
    if (value) add(name, value->absoluteString());
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// Holds a group on the components, traced as "NAME parameters set" (or "set to none").
template <class Group>
void setGroup(std::shared_ptr<Group>& held, std::shared_ptr<Group> group, std::string_view name) {
  if (foundation::verboseLogEnabled()) {
    std::string message = "dynamic links: ";
    message.append(name).append(group ? " parameters set" : " parameters set to none");
    foundation::logVerbose(message);
  }
  held = std::move(group);
}

}  // namespace

std::shared_ptr<DynamicLinkComponents> DynamicLinkComponents::componentsWithLinkDomainURIPrefix(
    const foundation::URL& link, std::string domainURIPrefix) {
  auto prefix = foundation::URL::fromString(domainURIPrefix);
  bool usable = prefix && prefix->parts().has_scheme() &&
                boost::urls::grammar::ci_is_equal(prefix->parts().scheme(), "https") &&
                prefix->parts().has_authority() && !prefix->parts().host().empty() && !prefix->parts().has_query() &&
                !prefix->parts().has_fragment();
  if (foundation::verboseLogEnabled()) {
    // The prefix is the web content's text, checked or not: escaped, it stays on its line.
    foundation::logVerbose("dynamic links: components for " + link.absoluteString() + " on " +
                           foundation::escapedText(domainURIPrefix) +
                           (usable ? "" : ": refused, the prefix is no https URL with a host"));
  }
  if (!usable) return nullptr;
  return std::shared_ptr<DynamicLinkComponents>(new DynamicLinkComponents(link, std::move(domainURIPrefix)));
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
  if (foundation::verboseLogEnabled()) {
    foundation::logVerbose("dynamic links: long URL " + (composed ? composed->absoluteString() : std::string("none")));
  }
  return composed;
}

OptionalURL DynamicLinkComponents::composeURL() const {
  std::string out = domainURIPrefix_;
  out.append(!out.empty() && out.back() == '/' ? "?" : "/?");
  QueryWriter query(out);
  query.add("link", link_.absoluteString());
  if (android_) {
    query.add("apn", android_->packageName());
    if (android_->minimumVersion()) query.add("amv", std::to_string(*android_->minimumVersion()));
    query.addIfSet("afl", android_->fallbackURL());
  }
  if (iOS_) {
    query.add("ibi", iOS_->bundleID());
    query.addIfSet("isi", iOS_->appStoreID());
    query.addIfSet("ifl", iOS_->fallbackURL());
    query.addIfSet("ius", iOS_->customScheme());
    query.addIfSet("ipfl", iOS_->iPadFallbackURL());
    query.addIfSet("ipbi", iOS_->iPadBundleID());
    query.addIfSet("imv", iOS_->minimumAppVersion());
  }
  if (analytics_) {
    query.addIfSet("utm_source", analytics_->source());
    query.addIfSet("utm_medium", analytics_->medium());
    query.addIfSet("utm_campaign", analytics_->campaign());
    query.addIfSet("utm_term", analytics_->term());
    query.addIfSet("utm_content", analytics_->content());
  }
  if (iTunesConnect_) {
    query.addIfSet("pt", iTunesConnect_->providerToken());
    query.addIfSet("at", iTunesConnect_->affiliateToken());
    query.addIfSet("ct", iTunesConnect_->campaignToken());
  }
  if (social_) {
    query.addIfSet("st", social_->title());
    query.addIfSet("sd", social_->descriptionText());
    query.addIfSet("si", social_->imageURL());
  }
  // The prefix was checked to be an absolute URL without query or fragment, and every name and
  // value after it is unreserved or percent-encoded, so the text is a URL by construction.
  return foundation::URL::fromComposedString(std::move(out));
}

void DynamicLinkComponents::shortenWithCompletion(ShortenCompletion completion) const {
  DynamicLinks::dynamicLinks().shortenLink(*this, std::move(completion));
}

}  // namespace dynamiclinks
