// The bridge plugin for dynamic links: builds long and short links from the web content's
// options, and turns incoming custom-scheme URLs and universal links into "deepLinkOpen"
// events.
//
// The plugin keeps no state of its own; listeners and held events are the base's. The bridge
// owns it. Notification handlers run on the posting thread; completions on the thread the
// service answers on. A universal-link completion keeps the plugin alive until the service
// lets it go; a shortening completion keeps only its call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bridge/Plugin.h"
#include "platform/bridge/PluginCall.h"
#include "platform/dynamic-links/DynamicLink.h"
#include "platform/dynamic-links/DynamicLinkComponents.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Notification.h"

namespace KorvaneDynamicLinks {

class DynamicLinksPlugin : public bridge::Plugin, public bridge::BridgedPlugin {
 public:
  DynamicLinksPlugin();
  DynamicLinksPlugin(std::weak_ptr<bridge::Bridge> bridge, std::string pluginId, std::string pluginName);

  std::vector<bridge::PluginMethod> pluginMethods() const override;
  std::string identifier() const override;
  std::string jsName() const override;
  void load() override;

  void createDynamicLink(const std::shared_ptr<bridge::PluginCall>& call);
  void createDynamicShortLink(const std::shared_ptr<bridge::PluginCall>& call);

  void handleUrlOpenedWithNotification(const foundation::Notification& notification);
  void handleUniversalLinkWithNotification(const foundation::Notification& notification);
  void handleUrlOpened(const foundation::Notification& notification);
  void handleUniversalLink(const foundation::Notification& notification);
  void handleUniversalLinkResult(const std::shared_ptr<dynamiclinks::DynamicLink>& dynamicLink,
                                 const std::optional<foundation::Error>& error);
  void handleLink(const dynamiclinks::DynamicLink& dynamicLink);

  static void handleShortLinkResult(const std::optional<foundation::URL>& shortURL,
                                    const std::optional<foundation::Error>& error,
                                    const std::shared_ptr<bridge::PluginCall>& call);

 private:
  std::shared_ptr<DynamicLinksPlugin> sharedSelf();
};

// The optional form of a text in diagnostics: Optional("...") around the text escaped as
// foundation::appendEscapedText does, so that no description can break a line or put bytes
// that are no UTF-8 on the output.
std::string optionalForm(std::string_view text);

}  // namespace KorvaneDynamicLinks
