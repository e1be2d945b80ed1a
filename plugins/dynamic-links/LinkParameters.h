// Reading a link request's options into the dynamic-link service's link components: the five
// option groups, and the link itself with its domain URI prefix.
//
// Every group is read by the same rules: a group that is absent, not an object or empty is
// skipped; a key is read only when present; conditional keys take text or set none; forced
// keys must hold their kind. A group whose limits are broken reaches nothing: the reader
// answers which option was wrong before anything is set on the components.
//
// The readers read the call's texts where the call holds them and copy only what the
// components keep. They run on the thread of the call and keep nothing after they return.
#pragma once

#include <memory>

#include "platform/bridge/PluginCall.h"
#include "platform/dynamic-links/DynamicLinkComponents.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

namespace KorvaneDynamicLinks {

// Each reader sets its group on the components, sets nothing for a skipped group, or answers
// the first option of the group, in the group's order, that breaks a limit.
foundation::Result<void> applyAndroidParameters(const bridge::PluginCall& call,
                                                dynamiclinks::DynamicLinkComponents& components);
foundation::Result<void> applyIosParameters(const bridge::PluginCall& call,
                                            dynamiclinks::DynamicLinkComponents& components);
foundation::Result<void> applyGoogleAnalyticsParameters(const bridge::PluginCall& call,
                                                        dynamiclinks::DynamicLinkComponents& components);
foundation::Result<void> applyItunesConnectAnalyticsParameters(const bridge::PluginCall& call,
                                                               dynamiclinks::DynamicLinkComponents& components);
foundation::Result<void> applySocialMetaTagParameters(const bridge::PluginCall& call,
                                                      dynamiclinks::DynamicLinkComponents& components);

// A link request read whole: its components, with the groups applied, and their long URL.
struct LongLink {
  std::shared_ptr<dynamiclinks::DynamicLinkComponents> components;
  foundation::URL longURL;
};

// When a link request's "uri" text is tested for being a URL: before "domainUriPrefix" is
// read, or only after it has been read as text.
enum class LinkTest { beforePrefix, afterPrefix };

// Reads "uri" and "domainUriPrefix", makes the components and applies the five groups in
// their fixed order; or answers the first option that breaks a limit.
foundation::Result<LongLink> readLinkRequest(const bridge::PluginCall& call, LinkTest linkTest);

// Rejects the call for a broken limit: "Unable to create link", code "INVALID_OPTION", data
// {"option", "reason"}.
void rejectInvalidOption(bridge::PluginCall& call, const foundation::InputError& error);

}  // namespace KorvaneDynamicLinks
