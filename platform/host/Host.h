// Plays a scenario: the events a phone would deliver to the app, one JSON object a line.
// The host stands for the platform's main thread: it delivers every step on the thread that
// calls play(), while the services answer their completions on the platform's worker.
//
// A host owns the application object, the bridge and, through it, the plugins. One host plays
// one scenario; a process may run several hosts one after the other.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridge/Bridge.h"
#include "host/WebLog.h"
#include "uikit/UIKit.h"

namespace host {

class Host {
 public:
  // REQUIRES: `webLog` outlives the host.
  Host(std::shared_ptr<uikit::UIApplication> application, std::shared_ptr<uikit::UIApplicationDelegate> delegate,
       std::ostream& webLog);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Plays every line, then the end of the scenario (terminate, unless a step did).
  // Answers 0 when every line ran, 1 when a line was reported as an error.
  int play(std::istream& scenario);

  // One line; false when it was reported as an error. `lineNumber` names it in messages.
  bool playLine(const std::string& line, std::int64_t lineNumber);
  // The end of the scenario.
  void finish();

 private:
  void step(const std::string& name, const nlohmann::json& argument, std::int64_t lineNumber);
  void launch(const std::optional<uikit::LaunchOptions>& options);
  void terminate();

  std::shared_ptr<uikit::UIApplication> application_;
  std::shared_ptr<uikit::UIApplicationDelegate> delegate_;
  std::shared_ptr<WebLog> webLog_;  // shared with the answers of calls still under way
  std::shared_ptr<bridge::Bridge> bridge_;
  bool launched_ = false;
  bool terminated_ = false;
};

}  // namespace host
