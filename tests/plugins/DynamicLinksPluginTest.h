// The fixture for DynamicLinksPlugin's tests: one trace for the captured standard output,
// the web content's side (events), the answers to plugin calls and whatever doubles a test
// installs; a fresh notification center in place of the default one; and a bridge that the
// plugin sends its events through.
//
// The fixture holds the plugin by the one shared_ptr `plugin`, so a test can let it go and
// watch, through a weak_ptr, who else keeps it alive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "DynamicLinksPlugin.h"
#include "Trace.h"
#include "bridge/Bridge.h"
#include "bridge/Notifications.h"
#include "bridge/PluginCall.h"
#include "foundation/NotificationCenter.h"
#include "foundation/URL.h"
#include "foundation/Value.h"
#include "foundation/VerboseLog.h"
#include "foundation/WorkQueue.h"

namespace plugin_tests {

// The web content: every event it receives goes into the trace as "event NAME DATA".
class RecordingWebContent final : public bridge::WebContent {
 public:
  explicit RecordingWebContent(support::Trace& trace) : trace_(trace) {}
  void receiveEvent(const std::string& pluginName, const std::string& eventName, const nlohmann::json& data) override {
    {
      std::lock_guard lock(mutex_);
      pluginNames_.push_back(pluginName);
    }
    trace_.add("event " + eventName + " " + data.dump());
  }
  std::vector<std::string> pluginNames() const {
    std::lock_guard lock(mutex_);
    return pluginNames_;
  }

 private:
  support::Trace& trace_;
  mutable std::mutex mutex_;
  std::vector<std::string> pluginNames_;
};

// The lines that `run` writes on standard error with the --verbose trace on or off; the
// trace is off again afterwards, whatever `run` did.
inline std::vector<std::string> verboseLines(bool on, const std::function<void()>& run) {
  struct Switch {
    explicit Switch(bool on) { foundation::setVerboseLogEnabled(on); }
    ~Switch() { foundation::setVerboseLogEnabled(false); }
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;
  };
  support::CapturedOutput err(nullptr, foundation::Stream::standardError);
  Switch verbose(on);
  run();
  return err.lines();
}

inline foundation::URL url(const std::string& text) {
  auto parsed = foundation::URL::fromString(text);
  if (!parsed) throw std::invalid_argument("not a URL in a test: " + text);
  return *parsed;
}

// The payload the bridge posts for a link: {"url": URL}.
inline foundation::Value payloadWithURL(const std::string& text) {
  return foundation::Value(foundation::Dictionary{{"url", url(text)}});
}

// How an answer to a call reads in the trace.
inline std::string describeAnswer(const bridge::CallAnswer& answer) {
  if (const auto* data = std::get_if<nlohmann::json>(&answer)) return "resolve " + data->dump();
  const auto& rejection = std::get<bridge::CallRejection>(answer);
  return "reject " + rejection.message + " code=" + (rejection.code ? *rejection.code : std::string("none")) +
         " error=" + (rejection.error ? rejection.error->localizedDescription() : std::string("none")) +
         " data=" + rejection.data.dump();
}

class DynamicLinksPluginTest : public ::testing::Test {
 protected:
  struct Answer {
    std::string label;
    bridge::CallAnswer answer;
  };

  void TearDown() override { foundation::WorkQueue::platform().waitUntilIdle(); }

  // A call whose answers go into the trace, as "resolve DATA" or "reject MESSAGE ...", with
  // "#label" after the verb when a label is given.
  std::shared_ptr<bridge::PluginCall> makeCall(const std::string& method, nlohmann::json options,
                                               const std::string& label = "") {
    return std::make_shared<bridge::PluginCall>(method, std::move(options), responder(label));
  }

  bridge::PluginCall::Responder responder(const std::string& label = "") {
    return [this, label](const bridge::CallAnswer& answer) {
      {
        std::lock_guard lock(answersMutex_);
        answers_.push_back(Answer{label, answer});
      }
      std::string text = describeAnswer(answer);
      if (!label.empty()) text.insert(text.find(' '), "#" + label);
      trace.add(text);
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
  RecordingWebContent web{trace};
  std::shared_ptr<bridge::Bridge> bridge = std::make_shared<bridge::Bridge>(web);
  std::shared_ptr<KorvaneDynamicLinks::DynamicLinksPlugin> plugin =
      std::make_shared<KorvaneDynamicLinks::DynamicLinksPlugin>(bridge, "DynamicLinksPlugin", "DynamicLinksPlugin");

 private:
  mutable std::mutex answersMutex_;
  std::vector<Answer> answers_;
};

}  // namespace plugin_tests
