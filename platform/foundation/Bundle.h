// The app bundle's settings, as the SDKs read them from the bundle on a phone. The host sets
// the main bundle's once from its --info file before the app launches; every stand-in reads
// them through main(), when it needs them. A test installs a bundle of its own for its scope.
//
// Threads: set() before any other thread reads (the host does so before launch); the getters
// from any thread.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/ScopedOverride.h"

namespace foundation {

class Bundle {
 public:
  // The default settings.
  Bundle();

  static Bundle& main();
  using Override = ScopedOverride<Bundle>;

  // Replaces the settings; keys it does not hold take their defaults. Answers what was wrong,
  // leaving the settings as they were, when `info` is not an object or nests deeper than
  // foundation::maximumJSONDepth, for a key that is not a setting (naming it, and the setting
  // it most likely meant), and for a setting that holds a value of the wrong kind (the path
  // names the key). For all but the last, the path is empty: the settings as a whole.
  Result<void> set(const nlohmann::json& info);

  const std::string& bundleIdentifier() const { return settings_.bundleIdentifier; }
  const std::string& customURLScheme() const { return settings_.customURLScheme; }
  const std::vector<std::string>& associatedDomains() const { return settings_.associatedDomains; }
  bool facebookAutoLogAppEventsEnabled() const { return settings_.facebookAutoLogAppEventsEnabled; }
  const std::string& facebookAppID() const { return settings_.facebookAppID; }
  // The tracking status the platform answers, as its number (0 to 3 are the named ones).
  std::uint64_t trackingAuthorization() const { return settings_.trackingAuthorization; }
  // A fixed seed for the short-link suffixes, so that a scenario can name the short link it
  // will be given; none: a different sequence each run.
  const std::optional<std::uint64_t>& shortLinkSeed() const { return settings_.shortLinkSeed; }

  // Maps a status name ("authorized", "denied", "restricted", "notDetermined") to its number.
  static std::optional<std::uint64_t> trackingStatusNamed(std::string_view name);
  // A status as the info file and scenarios give it: a name or a non-negative whole number.
  static std::optional<std::uint64_t> trackingStatusFrom(const nlohmann::json& value);

 private:
  // Read once from the info, so that the services' hot paths only look a field up.
  struct Settings {
    std::string bundleIdentifier;
    std::string customURLScheme;
    std::vector<std::string> associatedDomains;
    bool facebookAutoLogAppEventsEnabled = true;
    std::string facebookAppID;
    std::uint64_t trackingAuthorization = 0;
    std::optional<std::uint64_t> shortLinkSeed;
  };
  static Settings settingsFrom(const nlohmann::json& info);

  Settings settings_;
};

}  // namespace foundation
