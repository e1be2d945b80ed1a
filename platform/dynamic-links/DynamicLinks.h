// The dynamic-link service. Process-wide, with one embedded implementation that follows the
// bundle's settings (custom URL scheme, associated domains); a test installs a double.
//
// Threads: any. Universal-link resolution and shortening answer their completion later, on
// the platform's worker; the service holds a completion until it has run, and lets it go at
// once when it refuses.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "platform/dynamic-links/DynamicLink.h"
#include "platform/dynamic-links/DynamicLinkComponents.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ScopedOverride.h"
#include "platform/foundation/URL.h"

namespace dynamiclinks {

using UniversalLinkCompletion =
    std::function<void(std::shared_ptr<DynamicLink> dynamicLink, std::optional<foundation::Error> error)>;
using DiagnosticsCompletion = std::function<void(const std::string& diagnostics, bool hasErrors)>;

inline constexpr const char* DynamicLinksErrorDomain = "com.firebase.dynamicLinks";

class DynamicLinks {
 public:
  virtual ~DynamicLinks() = default;
  static DynamicLinks& dynamicLinks();
  using Override = foundation::ScopedOverride<DynamicLinks>;

  // A dynamic link when `url` is one on the bundle's custom URL scheme, otherwise none.
  virtual std::shared_ptr<DynamicLink> dynamicLinkFromCustomSchemeURL(const foundation::URL& url) = 0;
  // Yes when the service takes the link; the completion then runs later. No when it refuses.
  virtual bool handleUniversalLinkCompletion(const foundation::URL& url, UniversalLinkCompletion completion) = 0;
  // Reports the scheme and the domains on standard error; the completion may be empty.
  virtual void performDiagnosticsWithCompletion(DiagnosticsCompletion completion) = 0;
  // The service side of DynamicLinkComponents::shortenWithCompletion.
  virtual void shortenLink(const DynamicLinkComponents& components, ShortenCompletion completion) = 0;
};

// The embedded service, public so that tests can run one of their own with a known state.
class EmbeddedDynamicLinks : public DynamicLinks {
 public:
  EmbeddedDynamicLinks();

  std::shared_ptr<DynamicLink> dynamicLinkFromCustomSchemeURL(const foundation::URL& url) override;
  bool handleUniversalLinkCompletion(const foundation::URL& url, UniversalLinkCompletion completion) override;
  void performDiagnosticsWithCompletion(DiagnosticsCompletion completion) override;
  void shortenLink(const DynamicLinkComponents& components, ShortenCompletion completion) override;

  // The link behind a short-link suffix made by this service, or none.
  std::optional<foundation::URL> linkForShortSuffix(const std::string& suffix) const;

 private:
  // A new random suffix, remembered for `link`.
  std::string rememberNewSuffix(const foundation::URL& link);

  mutable std::mutex mutex_;
  // The short links made by this service, for the life of the process: suffix -> link.
  std::unordered_map<std::string, foundation::URL> shortLinks_;  // GUARDED_BY(mutex_)
  // Seeded at the first short link.
  std::optional<std::mt19937_64> random_;  // GUARDED_BY(mutex_)
};

}  // namespace dynamiclinks
