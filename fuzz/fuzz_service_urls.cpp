// URL text, as the dynamic-link service meets it: a custom-scheme URL that may be a dynamic
// link, a universal link to resolve, and a link or a domain URI prefix for link components.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/dynamic-links/DynamicLinkComponents.h"
#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/WorkQueue.h"

namespace {

void checkLongURL(const dynamiclinks::DynamicLinkComponents& components) {
  const std::string prefix(components.domainURIPrefix());
  // The prefix is a URL without query or fragment and every value is encoded: the long URL is
  // always a URL.
  auto longURL = components.url();
  if (!longURL) fuzzing::broken("the components on " + prefix + " give no long URL");
  const std::string text(longURL->absoluteString());
  if (text.compare(0, prefix.size(), prefix) != 0) {
    fuzzing::broken("the long URL " + text + " does not start with its prefix " + prefix);
  }
  if (text.find("link=") == std::string::npos) fuzzing::broken("the long URL " + text + " has no link");
  // Shortening reads the long URL's host from the prefix's parts.
  if (longURL->parts().encoded_authority() != components.domainURIPrefixParts().encoded_authority()) {
    fuzzing::broken("the long URL " + text + " has another authority than its prefix " + prefix);
  }
}

// Every parameter group, with the URL wherever a URL goes and its text wherever text goes.
void setEveryGroup(dynamiclinks::DynamicLinkComponents& components, const foundation::URL& url) {
  const std::string text(url.absoluteString());
  auto android = std::make_shared<dynamiclinks::DynamicLinkAndroidParameters>(text);
  android->setMinimumVersion(static_cast<std::int64_t>(text.size()) - 8);
  android->setFallbackURL(url);
  components.setAndroidParameters(android);
  auto iOS = std::make_shared<dynamiclinks::DynamicLinkIOSParameters>(text);
  iOS->setAppStoreID(text);
  iOS->setFallbackURL(url);
  iOS->setCustomScheme(text);
  iOS->setIPadFallbackURL(url);
  iOS->setIPadBundleID(text);
  iOS->setMinimumAppVersion(text);
  components.setIOSParameters(iOS);
  auto analytics = std::make_shared<dynamiclinks::DynamicLinkGoogleAnalyticsParameters>();
  analytics->setSource(text);
  analytics->setContent(text);
  components.setAnalyticsParameters(analytics);
  auto iTunes = std::make_shared<dynamiclinks::DynamicLinkItunesConnectAnalyticsParameters>();
  iTunes->setCampaignToken(text);
  components.setITunesConnectParameters(iTunes);
  auto social = std::make_shared<dynamiclinks::DynamicLinkSocialMetaTagParameters>();
  social->setTitle(text);
  social->setImageURL(url);
  components.setSocialMetaTagParameters(social);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::quietProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = foundation::URL::fromString(std::string(text));
  if (!url) return 0;

  // A fresh service per input: the short links one input makes never reach the next.
  dynamiclinks::EmbeddedDynamicLinks links;
  dynamiclinks::DynamicLinks::Override linksOverride(links);

  if (auto link = links.dynamicLinkFromCustomSchemeURL(*url)) {
    if (link->url()) (void)link->url()->parts();
  }

  auto answers = std::make_shared<std::atomic<int>>(0);
  bool taken = links.handleUniversalLinkCompletion(
      *url,
      [answers](const std::shared_ptr<dynamiclinks::DynamicLink>& link, const std::optional<foundation::Error>& error) {
        if (!link && !error) fuzzing::broken("a universal link was answered with neither a link nor an error");
        if (link && link->url()) (void)link->url()->parts();
        if (error) (void)error->localizedDescription();
        ++*answers;
      });
  // A refused link's completion is let go at once.
  if (!taken && answers.use_count() != 1) fuzzing::broken("a refused universal link's completion is still held");

  std::atomic<int> shortened{0};
  int shortenings = 0;
  using dynamiclinks::DynamicLinkComponents;
  // The URL as the link, and as the prefix.
  for (const auto& components :
       {DynamicLinkComponents::componentsWithLinkDomainURIPrefix(*url, "https://korvane.page.link"),
        DynamicLinkComponents::componentsWithLinkDomainURIPrefix(
            *foundation::URL::fromString("https://korvane.app/welcome"), std::string(text))}) {
    if (!components) continue;
    checkLongURL(*components);
    setEveryGroup(*components, *url);
    checkLongURL(*components);
    ++shortenings;
    components->shortenWithCompletion([&shortened](const dynamiclinks::OptionalURL& shortURL,
                                                   const std::optional<std::vector<std::string>>&,
                                                   const std::optional<foundation::Error>& error) {
      if (shortURL.has_value() == error.has_value()) fuzzing::broken("a shortening answered both or neither");
      ++shortened;
    });
  }
  auto prefixed = DynamicLinkComponents::componentsWithLinkDomainURIPrefix(*url, std::string(text));
  if (prefixed) checkLongURL(*prefixed);

  foundation::WorkQueue::platform().waitUntilIdle();
  if (*answers != (taken ? 1 : 0)) {
    fuzzing::broken("a universal link " + std::string(taken ? "taken" : "refused") + " was answered " +
                    std::to_string(answers->load()) + " times");
  }
  if (answers.use_count() != 1) fuzzing::broken("a universal link's completion is held after it has run");
  if (shortened != shortenings) {
    fuzzing::broken(std::to_string(shortenings) + " shortenings were answered " + std::to_string(shortened.load()) +
                    " times");
  }
  return 0;
}
