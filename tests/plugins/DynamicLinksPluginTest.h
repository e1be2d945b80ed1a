// The fixture for DynamicLinksPlugin's tests: one trace for the captured standard output,
// the web content's side (events), the answers to plugin calls and whatever doubles a test
// installs; a fresh notification center in place of the default one; and a bridge that the
// plugin sends its events through.
//
// The fixture holds the plugin by the one shared_ptr `plugin`, so a test can let it go and
// watch, through a weak_ptr, who else keeps it alive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/bridge/Bridge.h"
#include "platform/bridge/Notifications.h"
#include "platform/bridge/PluginCall.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WorkQueue.h"
#include "plugins/dynamic-links/DynamicLinksPlugin.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/RecordingResponder.h"
#include "tests/support/RecordingWebContent.h"
#include "tests/support/TestURL.h"
#include "tests/support/Trace.h"

namespace plugin_tests {

using support::url;
using support::verboseLines;

// The payload the bridge posts for a link: {"url": URL}.
inline foundation::Value payloadWithURL(const std::string& text) {
  return foundation::Value(foundation::Dictionary{{"url", url(text)}});
}

class DynamicLinksPluginTest : public ::testing::Test {
 protected:
  struct Answer {
    std::string label;
    bridge::CallAnswer answer;
  };

  void TearDown() override { foundation::WorkQueue::platform().waitUntilIdle(); }

  // A call whose answers go into the trace as support::recordingResponder() records them, and
  // into answers().
  std::shared_ptr<bridge::PluginCall> makeCall(const std::string& method, nlohmann::json options,
                                               const std::string& label = "") {
    return std::make_shared<bridge::PluginCall>(method, std::move(options), responder(label));
  }

  bridge::PluginCall::Responder responder(const std::string& label = "") {
    return [this, label, record = support::recordingResponder(trace, label)](const bridge::CallAnswer& answer) {
      {
        std::lock_guard lock(answersMutex_);
        answers_.push_back(Answer{label, answer});
      }
      record(answer);
    };
  }

  std::vector<Answer> answers() const {
    std::lock_guard lock(answersMutex_);
    return answers_;
  }

  void post(const std::string& name, std::optional<foundation::Value> object) {
    center.postNotificationNameObject(name, std::move(object));
  }
  void openURL(const std::string& text) { post(bridge::BridgeOpenURLNotification, payloadWithURL(text)); }
  void universalLink(const std::string& text) {
    post(bridge::BridgeOpenUniversalLinkNotification, payloadWithURL(text));
  }

  std::vector<std::string> entries() const { return trace.entries(); }

  support::Trace trace;
  support::CapturedOutput output{&trace};
  foundation::NotificationCenter center;
  foundation::NotificationCenter::Override centerOverride{center};
  support::RecordingWebContent web{&trace};
  std::shared_ptr<bridge::Bridge> bridge = std::make_shared<bridge::Bridge>(web);
  std::shared_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> plugin =
      std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge, "DynamicLinksPlugin", "DynamicLinksPlugin");

 private:
  mutable std::mutex answersMutex_;
  std::vector<Answer> answers_;
};

}  // namespace plugin_tests
