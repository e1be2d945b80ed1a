// The process entry: starts the platform with AppDelegate as the application delegate.
#include "app-shell/AppDelegate.h"
#include "platform/uikit/UIKit.h"

int main(int argc, char* argv[]) {
  std::string delegateClassName = uikit::NSStringFromClass<App::AppDelegate>();
  uikit::UIApplicationMain(argc, argv, std::nullopt, delegateClassName);
  return 0;
}
