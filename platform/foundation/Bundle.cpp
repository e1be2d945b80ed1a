#include "foundation/Bundle.h"

#include <array>
#include <stdexcept>
#include <utility>

#ifndef KORVANE_FACEBOOK_APP_ID
#error "KORVANE_FACEBOOK_APP_ID must be defined by the build"
#endif

namespace foundation {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 4> trackingStatuses{{
    {"notDetermined", 0},
    {"restricted", 1},
    {"denied", 2},
    {"authorized", 3},
}};

void requireKind(const nlohmann::json& info, const char* key, bool (nlohmann::json::*is)() const noexcept,
                 const char* kind) {
  auto it = info.find(key);
  if (it != info.end() && !((*it).*is)()) {
    throw std::invalid_argument(std::string("\"") + key + "\" must be " + kind);
  }
}

}  // namespace

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

Bundle::Bundle() : settings_(settingsFrom(nlohmann::json::object())) {}

std::optional<std::uint64_t> Bundle::trackingStatusNamed(std::string_view name) {
  for (const auto& [statusName, value] : trackingStatuses) {
    if (statusName == name) return value;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Bundle::trackingStatusFrom(const nlohmann::json& value) {
  if (value.is_string()) return trackingStatusNamed(value.get_ref<const std::string&>());
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

void Bundle::set(const nlohmann::json& info) {
  if (!info.is_object()) throw std::invalid_argument("the settings must be a JSON object");
  requireKind(info, "bundleIdentifier", &nlohmann::json::is_string, "text");
  requireKind(info, "customURLScheme", &nlohmann::json::is_string, "text");
  requireKind(info, "FacebookAppID", &nlohmann::json::is_string, "text");
  requireKind(info, "FacebookAutoLogAppEventsEnabled", &nlohmann::json::is_boolean, "true or false");
  if (auto it = info.find("associatedDomains"); it != info.end()) {
    bool ok = it->is_array();
    for (const auto& domain : *it) ok = ok && domain.is_string();
    if (!ok) throw std::invalid_argument("\"associatedDomains\" must be a list of texts");
  }
  if (auto it = info.find("shortLinkSeed"); it != info.end() && !it->is_number_unsigned()) {
    throw std::invalid_argument("\"shortLinkSeed\" must be a non-negative whole number");
  }
  if (auto it = info.find("trackingAuthorization"); it != info.end() && !trackingStatusFrom(*it)) {
    throw std::invalid_argument(
        "\"trackingAuthorization\" must be \"authorized\", \"denied\", \"restricted\", \"notDetermined\" or a "
        "non-negative whole number");
  }
  settings_ = settingsFrom(info);
}

Bundle::Settings Bundle::settingsFrom(const nlohmann::json& info) {
  Settings settings;
  settings.bundleIdentifier = info.value("bundleIdentifier", std::string("com.korvane.app"));
  settings.customURLScheme = info.value("customURLScheme", settings.bundleIdentifier);
  settings.associatedDomains = info.value("associatedDomains", std::vector<std::string>{"korvane.page.link"});
  settings.facebookAutoLogAppEventsEnabled = info.value("FacebookAutoLogAppEventsEnabled", true);
  settings.facebookAppID = info.value("FacebookAppID", std::string(KORVANE_FACEBOOK_APP_ID));
  if (auto it = info.find("trackingAuthorization"); it != info.end()) {
    settings.trackingAuthorization = *trackingStatusFrom(*it);
  }
  if (auto it = info.find("shortLinkSeed"); it != info.end()) settings.shortLinkSeed = it->get<std::uint64_t>();
  return settings;
}

}  // namespace foundation
