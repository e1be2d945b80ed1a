/*
 * Turns links the app passes on into notifications on the default center. Every open-URL request
 * is posted with its URL and options and answered yes. A user activity is posted only when it is a
 * browsing-web activity with a web page URL. shared() passes the embedded instance through
 * Override::resolve, which lets a test's double stand in.
 */
#include "platform/bridge/ApplicationDelegateProxy.h"

#include "platform/bridge/Notifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/VerboseLog.h"

namespace bridge {

ApplicationDelegateProxy& ApplicationDelegateProxy::shared() {
  static ApplicationDelegateProxy embedded;
  return Override::resolve(embedded);
}

bool ApplicationDelegateProxy::applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>&,
                                                         const foundation::URL& url,
                                                         const uikit::OpenURLOptions& options) {
  foundation::verbose([&] { return "bridge proxy: open URL " + std::string(url.absoluteString()); });
  // Each entry is copied once, into its place.
  foundation::Dictionary payload;
  payload.emplace("url", url);
  payload.emplace("options", options);
  foundation::NotificationCenter::defaultCenter().post(
      foundation::Notification{BridgeOpenURLNotification, foundation::Value(std::move(payload))});
  // Answered yes whatever the URL or options hold.
  return true;
}

bool ApplicationDelegateProxy::applicationContinueUserActivityRestorationHandler(
    const std::shared_ptr<uikit::UIApplication>&, const std::shared_ptr<uikit::NSUserActivity>& activity,
    uikit::RestorationHandler) {  // NOLINT(performance-unnecessary-value-param): taken, and let go at once
  // The null check comes first because the other two tests dereference activity; any failing test
  // answers no and posts nothing.
  if (!activity || activity->activityType() != uikit::NSUserActivityTypeBrowsingWeb || !activity->webpageURL()) {
    foundation::verbose([&] { return "bridge proxy: user activity declined"; });
    return false;
  }
  foundation::verbose(
      [&] { return "bridge proxy: universal link " + std::string(activity->webpageURL()->absoluteString()); });
  foundation::NotificationCenter::defaultCenter().postNotificationNameObject(
      BridgeOpenUniversalLinkNotification, foundation::Value(foundation::Dictionary{{"url", *activity->webpageURL()}}));
  return true;
}

}  // namespace bridge
