// Scenario text, as a phone's events one line at a time, played by a fresh host per input with
// the app's own delegate and every registered plugin.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/dynamic-links/DynamicLinks.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Output.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/host/Host.h"
#include "platform/uikit/UIKit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::quietProcess();
  if (!uikit::DelegateClassRegistry::shared().make("AppDelegate")) fuzzing::broken("AppDelegate is not registered");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One input, one phone: its own notification center and link service, so that what one
  // input leaves behind (observers, short links) never reaches the next.
  foundation::NotificationCenter center;
  foundation::NotificationCenter::Override centerOverride(center);
  dynamiclinks::EmbeddedDynamicLinks links;
  dynamiclinks::DynamicLinks::Override linksOverride(links);

  // The web log goes to standard error, which the quiet process watches and drops.
  auto webLog = std::make_shared<host::WebLog>(foundation::Stream::standardError, "standard error");
  {
    host::Host host(std::make_shared<uikit::UIApplication>(),
                    uikit::DelegateClassRegistry::shared().make("AppDelegate"), webLog);
    int status = host.play(std::string_view(reinterpret_cast<const char*>(data), size));
    if (status != 0 && status != 1) fuzzing::broken("play() answered " + std::to_string(status));
  }  // the host settles the worker as it goes
  foundation::WorkQueue::platform().waitUntilIdle();
  if (fuzzing::quietProcess().err.answeredTwice()) fuzzing::broken("a plugin call was answered twice");
  return 0;
}
