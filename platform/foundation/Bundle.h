// The app bundle's settings, as the SDKs read them from the bundle on a phone. The host sets
// them once from its --info file before the app launches; every stand-in reads them.
//
// Threads: set() before any other thread reads; the getters from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class Bundle {
 public:
  static Bundle& main();

  // Replaces the settings. REQUIRES: `info` is an object. Throws std::invalid_argument naming
  // the key when a known key holds a value of the wrong kind.
  void set(const nlohmann::json& info);

  std::string bundleIdentifier() const;
  std::string customURLScheme() const;
  std::vector<std::string> associatedDomains() const;
  bool facebookAutoLogAppEventsEnabled() const;
  std::string facebookAppID() const;
  // The tracking status the platform answers, as its number (0 to 3 are the named ones).
  std::uint64_t trackingAuthorization() const;
  // A fixed seed for the short-link suffixes, so that a scenario can name the short link it
  // will be given; none: a different sequence each run.
  std::optional<std::uint64_t> shortLinkSeed() const;

  // Maps a status name ("authorized", "denied", "restricted", "notDetermined") to its number.
  static std::optional<std::uint64_t> trackingStatusNamed(std::string_view name);
  // A status as the info file and scenarios give it: a name or a non-negative whole number.
  static std::optional<std::uint64_t> trackingStatusFrom(const nlohmann::json& value);

 private:
  mutable std::mutex mutex_;
  nlohmann::json info_ = nlohmann::json::object();
};

}  // namespace foundation
