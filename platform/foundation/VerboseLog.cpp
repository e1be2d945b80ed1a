/*
 * Holds the switch for the verbose trace and writes each trace message to standard error as one
 * diagnostic line that begins with "verbose: ".
 */
#include "platform/foundation/VerboseLog.h"

#include <atomic>
#include <string>

#include "platform/foundation/Output.h"

namespace foundation {

namespace {
std::atomic<bool> enabled{false};
}

bool verboseLogEnabled() { return enabled.load(std::memory_order_relaxed); }
void setVerboseLogEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }

void detail::writeVerboseLine(std::string_view message) {
  std::string line = "verbose: ";
  line.append(message);
  printDiagnostic(line);
}

}  // namespace foundation
