// Plays a scenario: the events a phone would deliver to the app, one JSON object a line.
// The host stands for the platform's main thread: it delivers every step on the thread that
// plays the lines, while the services answer their completions on the platform's worker.
//
// A host owns the application object, the bridge and, through it, the plugins; it shares the
// web log with the answers of calls still under way. One host plays one scenario; a process
// may run several hosts one after the other.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/Bridge.h"
#include "platform/foundation/Result.h"
#include "platform/host/LineReader.h"
#include "platform/host/WebLog.h"
#include "platform/uikit/UIKit.h"

namespace host {

enum class Step;

class Host {
 public:
  // REQUIRES: `webLog` is not null.
  Host(std::shared_ptr<uikit::UIApplication> application, std::shared_ptr<uikit::UIApplicationDelegate> delegate,
       std::shared_ptr<WebLog> webLog);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Plays every line of `lines` as it arrives, then the end of the scenario; answers status().
  // A read error is reported as "korvane-app: NAME: REASON" before the end is played.
  int play(LineReader& lines, std::string_view name);
  // The same for the lines of a text.
  int play(std::string_view scenario);

  // One line; false when it was reported as an error. `lineNumber` names it in messages.
  bool playLine(std::string_view line, std::int64_t lineNumber);
  // The end of the scenario: terminate, unless a step did.
  void finish();
  // 0 while every line ran, the web log took every line and every call was answered; 1 otherwise.
  int status() const;

 private:
  // The step's work, or what was wrong with its argument.
  foundation::Result<void> step(Step kind, nlohmann::json& argument, std::int64_t lineNumber);
  // Reports the line as an error, "scenario:LINE: MESSAGE"; answers false.
  bool reportLine(std::int64_t lineNumber, std::string_view message);
  void launch(const std::optional<uikit::LaunchOptions>& options);
  void launchFirst();
  void terminate();

  std::shared_ptr<uikit::UIApplication> application_;
  std::shared_ptr<uikit::UIApplicationDelegate> delegate_;
  std::shared_ptr<WebLog> webLog_;
  std::shared_ptr<bridge::Bridge> bridge_;
  bool launched_ = false;
  bool terminated_ = false;
  bool allRan_ = true;
};

}  // namespace host
