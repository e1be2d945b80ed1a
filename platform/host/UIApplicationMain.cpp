// The platform's application entry on this machine: it reads the command line, sets up the
// bundle, creates the application and its delegate, and plays the scenario to its end.
#include <fstream>
#include <iostream>
#include <sstream>

#include "foundation/Bundle.h"
#include "foundation/Output.h"
#include "foundation/VerboseLog.h"
#include "host/CommandLine.h"
#include "host/Host.h"
#include "uikit/UIKit.h"

namespace uikit {

namespace {

[[noreturn]] void fail(const std::string& message) {
  foundation::printDiagnostic("korvane-app: " + message);
  std::exit(2);  // NOLINT(concurrency-mt-unsafe): the platform's worker has nothing to run yet
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
  auto parsed = host::parseCommandLine(argc, argv);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    fail(*message + "\n" + host::usage);
  }
  const auto& commandLine = std::get<host::CommandLine>(parsed);
  if (commandLine.help) {
    std::cout << host::usage << std::flush;
    std::exit(0);  // NOLINT(concurrency-mt-unsafe): nothing has started
  }
  foundation::setVerboseLogEnabled(commandLine.verbose);

  if (commandLine.infoPath) {
    std::ifstream infoFile(*commandLine.infoPath);
    if (!infoFile) fail("cannot read the info file " + *commandLine.infoPath);
    nlohmann::json info = nlohmann::json::parse(infoFile, nullptr, false);
    if (info.is_discarded()) fail("the info file " + *commandLine.infoPath + " is not JSON");
    try {
      foundation::Bundle::main().set(info);
    } catch (const std::invalid_argument& error) {
      fail("the info file " + *commandLine.infoPath + ": " + error.what());
    }
  }

  std::ifstream scenarioFile;
  if (commandLine.scenarioPath) {
    scenarioFile.open(*commandLine.scenarioPath);
    if (!scenarioFile) fail("cannot read the scenario " + *commandLine.scenarioPath);
  }
  std::ofstream webLogFile;
  if (commandLine.webLogPath) {
    webLogFile.open(*commandLine.webLogPath, std::ios::out | std::ios::trunc);
    if (!webLogFile) fail("cannot write the web log " + *commandLine.webLogPath);
  }

  if (principalClassName && *principalClassName != "UIApplication") {
    fail("no application class named \"" + *principalClassName + "\"");
  }
  auto application = std::make_shared<UIApplication>();
  std::shared_ptr<UIApplicationDelegate> delegate;
  if (delegateClassName) {
    delegate = DelegateClassRegistry::shared().make(*delegateClassName);
    if (!delegate) fail("no delegate class named \"" + *delegateClassName + "\"");
  } else {
    delegate = std::make_shared<UIApplicationDelegate>();
  }

  int status = 0;
  {
    host::Host host(application, delegate, commandLine.webLogPath ? static_cast<std::ostream&>(webLogFile) : std::cerr);
    status = host.play(commandLine.scenarioPath ? static_cast<std::istream&>(scenarioFile) : std::cin);
  }
  webLogFile.close();
  // The app never returns to main: the process ends here, the platform's worker idle.
  std::exit(status);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace uikit
