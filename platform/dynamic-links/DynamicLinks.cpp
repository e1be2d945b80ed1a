#include "platform/dynamic-links/DynamicLinks.h"

#include <boost/url/decode_view.hpp>
#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/url_view.hpp>
#include <cassert>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/TextEscaping.h"
#include "platform/foundation/VerboseLog.h"
#include "platform/foundation/WorkQueue.h"

namespace dynamiclinks {

namespace {

bool isAssociatedDomain(std::string_view host) {
  for (const std::string& domain : foundation::Bundle::main().associatedDomains()) {
    if (boost::urls::grammar::ci_is_equal(host, domain)) return true;
  }
  return false;
}

// Whether the query holds anything to iterate. An empty query ("?" alone) holds no pair, and
// Boost.URL 1.81 reads past its end when it iterates one that a fragment follows. The params'
// own view of the query is read as parsed; encoded_query() would check its escapes again.
bool hasParams(const boost::urls::url_view& parts) {
  return parts.has_query() && !parts.encoded_params().buffer().empty();
}

// The percent-decoded value of the first `name` in the query that carries a value.
std::optional<std::string> queryValue(const boost::urls::url_view& parts, std::string_view name) {
  if (!hasParams(parts)) return std::nullopt;
  for (const auto& param : parts.encoded_params()) {
    if (param.has_value && param.key == name) {
      boost::urls::encoding_opts plain;  // '+' stays '+'
      return param.value.decode(plain);
    }
  }
  return std::nullopt;
}

// Whether a host is "google" without regard to case, once percent-decoded.
bool isGoogleHost(boost::urls::pct_string_view host) {
  return boost::urls::grammar::ci_is_equal(*host, boost::urls::string_view("google"));
}

}  // namespace

DynamicLinks& DynamicLinks::dynamicLinks() {
  static EmbeddedDynamicLinks embedded;
  return Override::resolve(embedded);
}

EmbeddedDynamicLinks::EmbeddedDynamicLinks() = default;

std::shared_ptr<DynamicLink> EmbeddedDynamicLinks::dynamicLinkFromCustomSchemeURL(const foundation::URL& url) {
  boost::urls::url_view parts = url.parts();
  bool isLink = parts.has_scheme() &&
                boost::urls::grammar::ci_is_equal(parts.scheme(), foundation::Bundle::main().customURLScheme()) &&
                parts.has_authority() && isGoogleHost(parts.encoded_host()) &&
                (parts.encoded_path() == "/link" || parts.encoded_path() == "/link/");
  // One pass over the query finds both whether it holds a pair and the first deep link.
  bool hasPair = false;
  std::optional<boost::urls::pct_string_view> encodedDeepLink;
  if (isLink && hasParams(parts)) {
    for (const auto& param : parts.encoded_params()) {
      if (!param.has_value) continue;
      hasPair = hasPair || !param.key.empty();
      if (!encodedDeepLink && param.key == "deep_link_id") encodedDeepLink = param.value;
    }
  }
  if (!isLink || !hasPair) {
    foundation::verbose([&] {
      return "dynamic links: custom-scheme URL " + std::string(url.absoluteString()) + " is no dynamic link";
    });
    return nullptr;
  }
  std::optional<foundation::URL> deepLink;
  if (encodedDeepLink) {
    boost::urls::encoding_opts plain;  // '+' stays '+'
    deepLink = foundation::URL::fromString(encodedDeepLink->decode(plain));
  }
  auto link = std::make_shared<DynamicLink>(std::move(deepLink));
  foundation::verbose([&] {
    return "dynamic links: custom-scheme URL " + std::string(url.absoluteString()) + " is a dynamic link to " +
           (link->url() ? std::string(link->url()->absoluteString()) : std::string("no URL"));
  });
  return link;
}

bool EmbeddedDynamicLinks::handleUniversalLinkCompletion(const foundation::URL& url,
                                                         UniversalLinkCompletion completion) {
  boost::urls::url_view parts = url.parts();
  bool web = parts.has_scheme() && (boost::urls::grammar::ci_is_equal(parts.scheme(), "https") ||
                                    boost::urls::grammar::ci_is_equal(parts.scheme(), "http"));
  bool associated = web && parts.has_authority() && isAssociatedDomain(parts.host());
  std::optional<std::string> linkValue = associated ? queryValue(parts, "link") : std::nullopt;
  std::string_view path = parts.encoded_path();
  if (!associated || (!linkValue && (path.empty() || path == "/"))) {
    foundation::verbose(
        [&] { return "dynamic links: universal link " + std::string(url.absoluteString()) + " refused"; });
    return false;
  }
  std::shared_ptr<DynamicLink> link;
  std::optional<foundation::Error> error;
  if (linkValue) {
    link = std::make_shared<DynamicLink>(foundation::URL::fromString(*linkValue));
  } else {
    std::string last;
    for (auto segment : parts.segments()) last = segment;
    if (auto target = linkForShortSuffix(last)) {
      link = std::make_shared<DynamicLink>(std::move(target));
    } else {
      error.emplace(DynamicLinksErrorDomain, 404, "Dynamic link not found");
    }
  }
  foundation::verbose(
      [&] { return "dynamic links: universal link " + std::string(url.absoluteString()) + " taken; resolving"; });
  foundation::WorkQueue::platform().async(
      [completion = std::move(completion), link = std::move(link), error = std::move(error)]() mutable {
        completion(std::move(link), std::move(error));
      });
  return true;
}

void EmbeddedDynamicLinks::performDiagnosticsWithCompletion(DiagnosticsCompletion completion) {
  // The scheme and the domains come from the bundle as they stand: escaped, they cannot split
  // the report's one line.
  std::string report = "dynamic links diagnostics: custom URL scheme \"";
  foundation::appendEscapedText(report, foundation::Bundle::main().customURLScheme());
  report += "\"; associated domains:";
  const auto& domains = foundation::Bundle::main().associatedDomains();
  if (domains.empty()) report += " none";
  for (size_t i = 0; i < domains.size(); ++i) {
    report += i == 0 ? " " : ", ";
    foundation::appendEscapedText(report, domains[i]);
  }
  foundation::printDiagnostic(report);
  if (completion) completion(report, domains.empty());
}

void EmbeddedDynamicLinks::shortenLink(const DynamicLinkComponents& components, ShortenCompletion completion) {
  std::optional<foundation::URL> shortURL;
  std::optional<std::vector<std::string>> warnings;
  std::optional<foundation::Error> error;
  // The long URL keeps the prefix's authority, so the prefix's parse gives its host: the long
  // URL is neither parsed nor, unless the trace shows it, composed.
  std::string host = components.domainURIPrefixParts().host();
  if (!isAssociatedDomain(host)) {
    error.emplace(DynamicLinksErrorDomain, 400, "Domain " + host + " is not an associated domain");
  } else {
    std::string_view prefix = components.domainURIPrefix();
    while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
    shortURL = foundation::URL::fromString(std::string(prefix) + "/" + rememberNewSuffix(components.link()));
    // The prefix is an https URL with a host and no query or fragment, and the suffix is
    // letters and digits.
    assert(shortURL);
    std::vector<std::string> notSet;
    if (!components.androidParameters()) notSet.emplace_back("No Android parameters");
    if (!components.iOSParameters()) notSet.emplace_back("No iOS parameters");
    if (!components.analyticsParameters()) notSet.emplace_back("No analytics parameters");
    if (!components.iTunesConnectParameters()) notSet.emplace_back("No iTunes Connect analytics parameters");
    if (!components.socialMetaTagParameters()) notSet.emplace_back("No social meta tag parameters");
    warnings = std::move(notSet);
  }
  foundation::verbose([&] {
    std::optional<foundation::URL> longURL = components.composeURL();
    // The error names the host decoded, which may hold anything.
    return "dynamic links: shorten " +
           (longURL ? std::string(longURL->absoluteString()) : std::string("(no long URL)")) + ": " +
           (shortURL ? std::string(shortURL->absoluteString())
                     : foundation::escapedText(error->localizedDescription()));
  });
  foundation::WorkQueue::platform().async(
      [completion = std::move(completion), shortURL = std::move(shortURL), warnings = std::move(warnings),
       error = std::move(error)]() mutable { completion(std::move(shortURL), std::move(warnings), std::move(error)); });
}

std::optional<foundation::URL> EmbeddedDynamicLinks::linkForShortSuffix(const std::string& suffix) const {
  std::lock_guard lock(mutex_);
  auto it = shortLinks_.find(suffix);
  if (it == shortLinks_.end()) return std::nullopt;
  return it->second;
}

std::string EmbeddedDynamicLinks::rememberNewSuffix(const foundation::URL& link) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  auto seed = foundation::Bundle::main().shortLinkSeed();
  // Drawn, checked unused and remembered under one hold of the lock, so that two shortenings
  // on two threads can never be given the same suffix.
  std::lock_guard lock(mutex_);
  if (!random_) random_.emplace(seed ? *seed : std::random_device{}());
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  for (;;) {
    std::string suffix(17, ' ');
    for (char& c : suffix) c = alphabet[pick(*random_)];
    auto [entry, isNew] = shortLinks_.try_emplace(std::move(suffix), link);
    if (isNew) return entry->first;
  }
}

}  // namespace dynamiclinks
