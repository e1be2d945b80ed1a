// The application delegate: the app's own answer to the platform's launch, life-cycle,
// opened-URL and user-activity callbacks.
//
// The platform creates the one delegate from its class name and keeps it for the life of the
// process; every callback arrives on the platform's main thread. The delegate owns the window
// the platform gives it and nothing else.
#pragma once

#include <memory>
#include <optional>

#include "platform/tracking/ATTrackingManager.h"
#include "platform/uikit/UIKit.h"

namespace App {

class AppDelegate : public uikit::UIResponder, public uikit::UIApplicationDelegate {
 public:
  AppDelegate();

  std::shared_ptr<uikit::UIWindow> window() const { return window_; }
  void setWindow(std::shared_ptr<uikit::UIWindow> window);

  bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<uikit::UIApplication>& application,
                                                const std::optional<uikit::LaunchOptions>& launchOptions) override;
  void applicationWillResignActive(const std::shared_ptr<uikit::UIApplication>& application) override;
  void applicationDidEnterBackground(const std::shared_ptr<uikit::UIApplication>& application) override;
  void applicationWillEnterForeground(const std::shared_ptr<uikit::UIApplication>& application) override;
  void applicationDidBecomeActive(const std::shared_ptr<uikit::UIApplication>& application) override;
  void applicationWillTerminate(const std::shared_ptr<uikit::UIApplication>& application) override;
  bool applicationOpenURLOptions(const std::shared_ptr<uikit::UIApplication>& application, const foundation::URL& url,
                                 const uikit::OpenURLOptions& options) override;
  bool applicationContinueUserActivityRestorationHandler(const std::shared_ptr<uikit::UIApplication>& application,
                                                         const std::shared_ptr<uikit::NSUserActivity>& userActivity,
                                                         const uikit::RestorationHandler& restorationHandler) override;

  // The tracking request's completion. It captures nothing and runs on whatever thread the
  // tracking service answers on.
  static void handleTrackingAuthorization(tracking::ATTrackingManagerAuthorizationStatus status);

 private:
  std::shared_ptr<uikit::UIWindow> window_;
};

}  // namespace App
