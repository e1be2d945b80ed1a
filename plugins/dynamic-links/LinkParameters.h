// Reading a link request's options into the dynamic-link service's link components: the five
// option groups, and the link itself with its domain URI prefix.
//
// Every group is read by the same rules: a group that is absent, not an object or empty is
// skipped; a key is read only when present; conditional keys take text or set none; forced
// keys must hold their kind. A group whose limits are broken reaches nothing: the reader
// answers which option was wrong before anything is set on the components.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "bridge/PluginCall.h"
#include "dynamic-links/DynamicLinkComponents.h"
#include "foundation/URL.h"

namespace KorvaneDynamicLinks {

// An option that breaks a limit: its path, such as "androidParameters.packageName", and
// what is wrong with it.
struct OptionError {
  std::string option;
  std::string reason;
};
using ReadResult = std::optional<OptionError>;  // none: read, or skipped

ReadResult applyAndroidParameters(const bridge::PluginCall& call, dynamiclinks::DynamicLinkComponents& components);
ReadResult applyIosParameters(const bridge::PluginCall& call, dynamiclinks::DynamicLinkComponents& components);
ReadResult applyGoogleAnalyticsParameters(const bridge::PluginCall& call,
                                          dynamiclinks::DynamicLinkComponents& components);
ReadResult applyItunesConnectAnalyticsParameters(const bridge::PluginCall& call,
                                                 dynamiclinks::DynamicLinkComponents& components);
ReadResult applySocialMetaTagParameters(const bridge::PluginCall& call,
                                        dynamiclinks::DynamicLinkComponents& components);

// What is wrong with a required text option that the call does not hold as text.
OptionError missingText(const bridge::PluginCall& call, const std::string& option);

// The link components for a link and a prefix, with the five groups applied in their fixed
// order, and their long URL.
struct LongLink {
  std::shared_ptr<dynamiclinks::DynamicLinkComponents> components;
  foundation::URL longURL;
};
std::variant<LongLink, OptionError> buildLongLink(const bridge::PluginCall& call, const foundation::URL& link,
                                                  const std::string& domainUriPrefix);

// Rejects the call for a broken limit: "Unable to create link", code "INVALID_OPTION", data
// {"option", "reason"}.
void rejectInvalidOption(bridge::PluginCall& call, const OptionError& error);

}  // namespace KorvaneDynamicLinks
