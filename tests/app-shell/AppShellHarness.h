// What every AppDelegate test stands on: one trace shared by the recording doubles of every
// service the delegate reaches and by its captured standard output, a fresh application
// object and a fresh delegate.
//
// Members are destroyed in reverse order, so the delegate goes first and the doubles and the
// capture outlive it. A test that answers from another thread joins that thread before the
// harness goes away.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app-shell/AppDelegate.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/Doubles.h"
#include "tests/support/TestURL.h"
#include "tests/support/Trace.h"

namespace apptest {

struct Harness {
  support::Trace trace;
  support::RecordingFirebase firebase{trace};
  support::RecordingFacebook facebook{trace};
  support::RecordingTracking tracking{trace};
  support::RecordingProxy proxy{trace};
  support::CapturedOutput output{&trace};
  std::shared_ptr<uikit::UIApplication> application = std::make_shared<uikit::UIApplication>();
  std::shared_ptr<App::AppDelegate> delegate = std::make_shared<App::AppDelegate>();

  std::vector<std::string> entries() const { return trace.entries(); }
};

}  // namespace apptest
