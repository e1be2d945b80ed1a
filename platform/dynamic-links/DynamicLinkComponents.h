// The dynamic-link service's objects for building one link: the components, made from a link
// URL and a domain URI prefix, and the five parameter groups that can be set on them. The
// components hold the groups set on them (shared_ptr); whoever built a group keeps no hold.
//
// Threads: one link request builds its components on one thread; shortening answers later on
// a worker thread.
#pragma once

#include <boost/url/url_view.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace dynamiclinks {

using OptionalText = std::optional<std::string>;
using OptionalURL = std::optional<foundation::URL>;

class DynamicLinkAndroidParameters {
 public:
  explicit DynamicLinkAndroidParameters(std::string packageName) : packageName_(std::move(packageName)) {}
  const std::string& packageName() const { return packageName_; }
  const std::optional<std::int64_t>& minimumVersion() const { return minimumVersion_; }
  void setMinimumVersion(std::int64_t version) { minimumVersion_ = version; }
  const OptionalURL& fallbackURL() const { return fallbackURL_; }
  void setFallbackURL(OptionalURL url) { fallbackURL_ = std::move(url); }

 private:
  std::string packageName_;
  std::optional<std::int64_t> minimumVersion_;
  OptionalURL fallbackURL_;
};

class DynamicLinkIOSParameters {
 public:
  explicit DynamicLinkIOSParameters(std::string bundleID) : bundleID_(std::move(bundleID)) {}
  const std::string& bundleID() const { return bundleID_; }
  const OptionalText& appStoreID() const { return appStoreID_; }
  void setAppStoreID(OptionalText value) { appStoreID_ = std::move(value); }
  const OptionalURL& fallbackURL() const { return fallbackURL_; }
  void setFallbackURL(OptionalURL url) { fallbackURL_ = std::move(url); }
  const OptionalText& customScheme() const { return customScheme_; }
  void setCustomScheme(OptionalText value) { customScheme_ = std::move(value); }
  const OptionalURL& iPadFallbackURL() const { return iPadFallbackURL_; }
  void setIPadFallbackURL(OptionalURL url) { iPadFallbackURL_ = std::move(url); }
  const OptionalText& iPadBundleID() const { return iPadBundleID_; }
  void setIPadBundleID(OptionalText value) { iPadBundleID_ = std::move(value); }
  const OptionalText& minimumAppVersion() const { return minimumAppVersion_; }
  void setMinimumAppVersion(OptionalText value) { minimumAppVersion_ = std::move(value); }

 private:
  std::string bundleID_;
  OptionalText appStoreID_;
  OptionalURL fallbackURL_;
  OptionalText customScheme_;
  OptionalURL iPadFallbackURL_;
  OptionalText iPadBundleID_;
  OptionalText minimumAppVersion_;
};

class DynamicLinkGoogleAnalyticsParameters {
 public:
  const OptionalText& source() const { return source_; }
  void setSource(OptionalText value) { source_ = std::move(value); }
  const OptionalText& medium() const { return medium_; }
  void setMedium(OptionalText value) { medium_ = std::move(value); }
  const OptionalText& campaign() const { return campaign_; }
  void setCampaign(OptionalText value) { campaign_ = std::move(value); }
  const OptionalText& term() const { return term_; }
  void setTerm(OptionalText value) { term_ = std::move(value); }
  const OptionalText& content() const { return content_; }
  void setContent(OptionalText value) { content_ = std::move(value); }

 private:
  OptionalText source_, medium_, campaign_, term_, content_;
};

class DynamicLinkItunesConnectAnalyticsParameters {
 public:
  const OptionalText& providerToken() const { return providerToken_; }
  void setProviderToken(OptionalText value) { providerToken_ = std::move(value); }
  const OptionalText& affiliateToken() const { return affiliateToken_; }
  void setAffiliateToken(OptionalText value) { affiliateToken_ = std::move(value); }
  const OptionalText& campaignToken() const { return campaignToken_; }
  void setCampaignToken(OptionalText value) { campaignToken_ = std::move(value); }

 private:
  OptionalText providerToken_, affiliateToken_, campaignToken_;
};

class DynamicLinkSocialMetaTagParameters {
 public:
  const OptionalText& title() const { return title_; }
  void setTitle(OptionalText value) { title_ = std::move(value); }
  const OptionalText& descriptionText() const { return descriptionText_; }
  void setDescriptionText(OptionalText value) { descriptionText_ = std::move(value); }
  const OptionalURL& imageURL() const { return imageURL_; }
  void setImageURL(OptionalURL url) { imageURL_ = std::move(url); }

 private:
  OptionalText title_, descriptionText_;
  OptionalURL imageURL_;
};

// The shortening answer: the short URL, the warnings and the error, each of which may be none.
using ShortenCompletion = std::function<void(OptionalURL shortURL, std::optional<std::vector<std::string>> warnings,
                                             std::optional<foundation::Error> error)>;

class DynamicLinkComponents {
  // Only componentsWithLinkDomainURIPrefix holds the key, and so makes components.
  struct Key {
    explicit Key() = default;
  };

 public:
  // None unless the prefix is an absolute https URL with a host and no query or fragment.
  static std::shared_ptr<DynamicLinkComponents> componentsWithLinkDomainURIPrefix(foundation::URL link,
                                                                                  std::string_view domainURIPrefix);

  // Public for make_shared; the key keeps it to componentsWithLinkDomainURIPrefix.
  DynamicLinkComponents(Key, foundation::URL link, foundation::URL domainURIPrefix)
      : link_(std::move(link)), domainURIPrefix_(std::move(domainURIPrefix)) {}

  const foundation::URL& link() const { return link_; }
  // Valid while the components live.
  std::string_view domainURIPrefix() const { return domainURIPrefix_.absoluteString(); }
  // The prefix's parts, from the one parse made when the components were. The long URL has
  // the prefix's scheme and authority. Valid while the components live.
  boost::urls::url_view domainURIPrefixParts() const { return domainURIPrefix_.parts(); }

  // Each setter replaces the group held; a null group clears it.
  void setAndroidParameters(std::shared_ptr<DynamicLinkAndroidParameters> p);
  void setIOSParameters(std::shared_ptr<DynamicLinkIOSParameters> p);
  void setAnalyticsParameters(std::shared_ptr<DynamicLinkGoogleAnalyticsParameters> p);
  void setITunesConnectParameters(std::shared_ptr<DynamicLinkItunesConnectAnalyticsParameters> p);
  void setSocialMetaTagParameters(std::shared_ptr<DynamicLinkSocialMetaTagParameters> p);

  const std::shared_ptr<DynamicLinkAndroidParameters>& androidParameters() const { return android_; }
  const std::shared_ptr<DynamicLinkIOSParameters>& iOSParameters() const { return iOS_; }
  const std::shared_ptr<DynamicLinkGoogleAnalyticsParameters>& analyticsParameters() const { return analytics_; }
  const std::shared_ptr<DynamicLinkItunesConnectAnalyticsParameters>& iTunesConnectParameters() const {
    return iTunesConnect_;
  }
  const std::shared_ptr<DynamicLinkSocialMetaTagParameters>& socialMetaTagParameters() const { return social_; }

  // The long URL: the prefix, "?" (after "/" when the prefix lacks one), "link=" and every
  // parameter set, percent-encoded. Never none here: the prefix was checked when the
  // components were made, so the text is always a URL.
  OptionalURL url() const;

  // Asks the service for a short link; the completion runs later on a worker thread.
  void shortenWithCompletion(ShortenCompletion completion) const;

 private:
  // The long URL untraced: the service composes it for its own use, which is no call of the app's.
  friend class EmbeddedDynamicLinks;
  OptionalURL composeURL() const;

  const foundation::URL link_;
  const foundation::URL domainURIPrefix_;
  std::shared_ptr<DynamicLinkAndroidParameters> android_;
  std::shared_ptr<DynamicLinkIOSParameters> iOS_;
  std::shared_ptr<DynamicLinkGoogleAnalyticsParameters> analytics_;
  std::shared_ptr<DynamicLinkItunesConnectAnalyticsParameters> iTunesConnect_;
  std::shared_ptr<DynamicLinkSocialMetaTagParameters> social_;
};

}  // namespace dynamiclinks
