// How the answer to a plugin call reads in a trace, and a responder that records it there.
#pragma once

#include <string>

#include "platform/bridge/PluginCall.h"
#include "tests/support/Trace.h"

namespace support {

// "resolve DATA", or "reject MESSAGE code=CODE data=DATA error=DESCRIPTION" with every part
// there: a code or an error that the rejection lacks reads "none", data it lacks "null".
std::string describeAnswer(const bridge::CallAnswer& answer);

// A responder that adds each answer it receives to `trace` as describeAnswer() reads it, after
// "LABEL " when a label is given, on whichever thread answers.
// REQUIRES: `trace` outlives every call that the responder may answer.
bridge::PluginCall::Responder recordingResponder(Trace& trace, std::string label = "");

}  // namespace support
