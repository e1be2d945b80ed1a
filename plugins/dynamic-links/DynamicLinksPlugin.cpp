/*
 * Implements the dynamic-links bridge plugin. Both promise methods go through readLinkRequest.
 * createDynamicLink answers at once with the long URL, while createDynamicShortLink hands the
 * components to the shortening service and answers from handleShortLinkResult. load() observes the
 * bridge's open-URL and universal-link notifications; each route takes the URL from the payload,
 * asks the dynamic-links service for a link, and handleLink sends it as a held "deepLinkOpen"
 * event. Failures on the incoming routes are only printed, and the web content sees nothing of
 * them.
 */
#include "plugins/dynamic-links/DynamicLinksPlugin.h"

#include "platform/bridge/Notifications.h"
#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/TextEscaping.h"
#include "plugins/dynamic-links/LinkParameters.h"

namespace KorvaneDynamicLinks {

namespace {

// Maps each web-visible method name to its member and marks it as a promise; pluginMethods()
// returns this list, so a method missing here cannot be called from the web content.
const bridge::PluginClass<DynamicLinksPlugin> registration{
    "DynamicLinksPlugin",
    {
        {"createDynamicLink", &DynamicLinksPlugin::createDynamicLink, bridge::PluginReturnType::promise},
        {"createDynamicShortLink", &DynamicLinksPlugin::createDynamicShortLink, bridge::PluginReturnType::promise},
    }};

// The URL under "url" in a notification's payload, or null when there is no usable one. It
// lives as long as the notification.
const foundation::URL* urlFromPayload(const foundation::Notification& notification) {
  // Each missing step gives null: no object, an object that is no dictionary, no "url" key, or a
  // null value under it.
  if (!notification.object) return nullptr;
  const foundation::Dictionary* payload = notification.object->dictionary();
  if (payload == nullptr) return nullptr;
  auto entry = payload->find("url");
  if (entry == payload->end() || entry->second.isNull()) return nullptr;
  return entry->second.url();
}

// Sends "deepLinkOpen" with {"url": url}, held until a listener takes it.
void sendDeepLinkOpen(bridge::Plugin& plugin, std::string_view url) {
  nlohmann::json data(nlohmann::json::value_t::object);
  data.emplace("url", url);
  plugin.notifyListeners("deepLinkOpen", std::move(data), true);
}

void printLongURL(const foundation::URL& longURL) {
  foundation::print({"The long URL is: ", longURL.absoluteString()});
}

}  // namespace

// The 12 reserved bytes are the wrapper's: 10 for the opening part and 2 for the closing quote and
// parenthesis. For "timeout" the result has 19 characters; escaping can make it longer, and the
// reserve is only a hint.
std::string optionalForm(std::string_view text) {
  std::string out = "Optional(\"";
  out.reserve(text.size() + 12);
  foundation::appendEscapedText(out, text);
  out += "\")";
  return out;
}

DynamicLinksPlugin::DynamicLinksPlugin() = default;

DynamicLinksPlugin::DynamicLinksPlugin(std::weak_ptr<bridge::Bridge> bridge, std::string pluginId,
                                       std::string pluginName)
    : bridge::Plugin(std::move(bridge), std::move(pluginId), std::move(pluginName)) {}

std::vector<bridge::PluginMethod> DynamicLinksPlugin::pluginMethods() const { return registration.methods(); }

std::string DynamicLinksPlugin::identifier() const { return "DynamicLinksPlugin"; }
std::string DynamicLinksPlugin::jsName() const { return "DynamicLinksPlugin"; }

void DynamicLinksPlugin::load() {
  // Configures Firebase only when no default app exists, so a load after the app already
  // configured it does not configure it a second time.
  if (!firebase::FirebaseApp::app()) firebase::FirebaseApp::configure();
  dynamiclinks::DynamicLinks::dynamicLinks().performDiagnosticsWithCompletion(nullptr);
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Both observers hold the plugin through sharedSelf(), so load() must run after the bridge owns
  // the plugin through a shared_ptr; a null object accepts the notification from any sender.
  center.addObserver(sharedSelf(), &DynamicLinksPlugin::handleUrlOpenedWithNotification,
                     bridge::BridgeOpenURLNotification, std::nullopt);
  center.addObserver(sharedSelf(), &DynamicLinksPlugin::handleUniversalLinkWithNotification,
                     bridge::BridgeOpenUniversalLinkNotification, std::nullopt);
}

void DynamicLinksPlugin::createDynamicLink(const std::shared_ptr<bridge::PluginCall>& call) {
  // beforePrefix makes a "uri" that is not a URL win over a missing "domainUriPrefix" in the error
  // reported.
  auto request = readLinkRequest(*call, LinkTest::beforePrefix);
  // The rejection names the offending option and its reason; nothing is printed for it.
  if (!request) return rejectInvalidOption(*call, request.error());
  printLongURL(request->longURL);
  nlohmann::json answer(nlohmann::json::value_t::object);
  answer.emplace("value", request->longURL.description());
  call->resolve(std::move(answer));
}

void DynamicLinksPlugin::createDynamicShortLink(const std::shared_ptr<bridge::PluginCall>& call) {
  // afterPrefix reports a missing "domainUriPrefix" before a "uri" that does not parse.
  auto request = readLinkRequest(*call, LinkTest::afterPrefix);
  if (!request) return rejectInvalidOption(*call, request.error());
  printLongURL(request->longURL);
  // The completion holds the call, and only the call, until it has answered it.
  request->components->shortenWithCompletion(
      [call](const std::optional<foundation::URL>& shortURL,
             const std::optional<std::vector<std::string>>& /*warnings*/,
             const std::optional<foundation::Error>& error) { handleShortLinkResult(shortURL, error, call); });
}

void DynamicLinksPlugin::handleShortLinkResult(const std::optional<foundation::URL>& shortURL,
                                               const std::optional<foundation::Error>& error,
                                               const std::shared_ptr<bridge::PluginCall>& call) {
  // Success needs a URL and no error; a URL that comes with an error is rejected.
  if (shortURL && !error) {
    foundation::print("The short URL is: " + std::string(shortURL->description()));
    call->resolve({{"value", shortURL->description()}});
    return;
  }
  // Prints "nil" when the service gave neither a URL nor an error.
  foundation::print("createDynamicShortLink -> error: " +
                    (error ? optionalForm(error->localizedDescription()) : std::string("nil")));
  // The web content gets only this fixed message; the service's reason reaches the output alone.
  call->reject("Unable to create link");
}

void DynamicLinksPlugin::handleUrlOpenedWithNotification(const foundation::Notification& notification) {
  handleUrlOpened(notification);
}

void DynamicLinksPlugin::handleUniversalLinkWithNotification(const foundation::Notification& notification) {
  handleUniversalLink(notification);
}

void DynamicLinksPlugin::handleUrlOpened(const foundation::Notification& notification) {
  const foundation::URL* url = urlFromPayload(notification);
  if (url == nullptr) {
    foundation::print("DynamicLinksPlugin.handleUrlOpened() - couldn't parse url from notification");
    return;
  }
  // A URL that the service does not turn into a dynamic link is dropped without a message, unlike
  // a payload with no usable URL.
  if (auto dynamicLink = dynamiclinks::DynamicLinks::dynamicLinks().dynamicLinkFromCustomSchemeURL(*url)) {
    handleLink(*dynamicLink);
  }
}

void DynamicLinksPlugin::handleUniversalLink(const foundation::Notification& notification) {
  static constexpr std::string_view unusable =
      "DynamicLinksPlugin.handleUniversalLink() - couldn't parse url from notification";
  const foundation::URL* url = urlFromPayload(notification);
  if (url == nullptr) return foundation::print(unusable);
  // When the URL cannot be rebuilt from its absolute string, the same message is printed as for a
  // missing URL.
  auto rebuilt = foundation::URL::fromString(std::string(url->absoluteString()));
  if (!rebuilt) return foundation::print(unusable);
  // The completion keeps the plugin alive until the service lets it go.
  bool taken = dynamiclinks::DynamicLinks::dynamicLinks().handleUniversalLinkCompletion(
      *rebuilt, [self = sharedSelf()](const std::shared_ptr<dynamiclinks::DynamicLink>& dynamicLink,
                                      const std::optional<foundation::Error>& error) {
        self->handleUniversalLinkResult(dynamicLink, error);
      });
  // When the service does not take the link, only this note is printed.
  if (!taken) {
    foundation::print(
        "  DynamicLinksPlugin.handleUniversalLink()\n"
        "  Unable to parse dynamic link. Please ensure you have set up Firebase Dynamic Links correctly.");
  }
}

void DynamicLinksPlugin::handleUniversalLinkResult(const std::shared_ptr<dynamiclinks::DynamicLink>& dynamicLink,
                                                   const std::optional<foundation::Error>& error) {
  // An error takes precedence even when a link came with it.
  if (error) {
    foundation::print("handleUniversalLink -> error: " + optionalForm(error->localizedDescription()));
    return;
  }
  // With neither a link nor an error, nothing is printed or sent.
  if (dynamicLink) handleLink(*dynamicLink);
}

void DynamicLinksPlugin::handleLink(const dynamiclinks::DynamicLink& dynamicLink) {
  const auto& url = dynamicLink.url();
  if (!url) {
    foundation::print("DynamicLinksPlugin.handleLink() - Dynamic link has no url");
    return;
  }
  foundation::print({"DynamicLinksPlugin.handleLink() - url: ", url->absoluteString()});
  // The event carries the same absolute string as the line printed above.
  sendDeepLinkOpen(*this, url->absoluteString());
}

// The downcast is unchecked; it holds because the pointer that shared_from_this returns is to this
// very plugin. Without an owning shared_ptr, shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<DynamicLinksPlugin> DynamicLinksPlugin::sharedSelf() {
  return std::static_pointer_cast<DynamicLinksPlugin>(shared_from_this());
}

}  // namespace KorvaneDynamicLinks
