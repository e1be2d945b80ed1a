// The bridge runtime's application-delegate proxy: the app delegate hands it the URLs and
// user activities that the app itself does not take, and the proxy posts them for plugins.
// Process-wide; a test installs a recording double with Override. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/ScopedOverride.h"
#include "platform/uikit/UIKit.h"

namespace bridge {

class ApplicationDelegateProxy {
 public:
  virtual ~ApplicationDelegateProxy() = default;
  static ApplicationDelegateProxy& shared();
  using Override = foundation::ScopedOverride<ApplicationDelegateProxy>;

  // Posts the open-URL notification with {"url": URL, "options": options}; answers yes.
  virtual bool applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>& application,
                                         const foundation::URL& url, const uikit::OpenURLOptions& options);
  // A browsing-web activity with a web page URL is posted as the open-universal-link
  // notification with {"url": URL} and answered yes; any other is answered no. The embedded
  // proxy never calls the restoration handler and lets it go before it returns.
  virtual bool applicationContinueUserActivityRestorationHandler(
      const std::shared_ptr<uikit::UIApplication>& application, const std::shared_ptr<uikit::NSUserActivity>& activity,
      uikit::RestorationHandler restorationHandler);
};

}  // namespace bridge
