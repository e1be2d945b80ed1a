/*
 * Validates the host's info object and turns it into the bundle's settings. set() checks the whole
 * object first (its shape and depth, that every key is known, with a suggestion for a likely
 * misspelling, and each value's kind) and only then calls settingsFrom(), which fills every
 * missing key with its default. A refused object leaves the earlier settings in place. Validation
 * and conversion share the tracking-status helpers, so both accept the same values.
 */
#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <array>
#include <boost/url/grammar/ci_string.hpp>
#include <utility>
#include <vector>

#include "platform/foundation/JSONDepth.h"
#include "platform/foundation/TextEscaping.h"

#ifndef KORVANE_FACEBOOK_APP_ID
#error "KORVANE_FACEBOOK_APP_ID must be defined by the build"
#endif

namespace foundation {

namespace {

// The only keys set() accepts; keyMeant() searches them in this order, so an earlier key wins a
// tie.
constexpr std::array<std::string_view, 7> knownKeys{
    "bundleIdentifier", "customURLScheme",       "associatedDomains", "FacebookAutoLogAppEventsEnabled",
    "FacebookAppID",    "trackingAuthorization", "shortLinkSeed",
};

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 4> trackingStatuses{{
    {"notDetermined", 0},
    {"restricted", 1},
    {"denied", 2},
    {"authorized", 3},
}};

// Whether `key`, when `info` holds it, holds a value of the kind that `is` answers for.
bool holdsKind(const nlohmann::json& info, const char* key, bool (nlohmann::json::*is)() const noexcept) {
  auto it = info.find(key);
  // A missing key passes; only a present key of the wrong kind fails.
  return it == info.end() || ((*it).*is)();
}

// The number of single-byte insertions, deletions and substitutions between `a` and `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Two rows of the usual dynamic-programming table: previous[j] is the distance between the first
  // i-1 bytes of a and the first j of b. For example "cat" and "cut" give 1.
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    // After the last swap the finished row is in previous, which is also why an empty a returns
    // b.size() from the first row.
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// The known key that an unknown one most likely meant: the same but for case, or else the
// nearest within two edits. None when no key is that close.
std::optional<std::string_view> keyMeant(std::string_view key) {
  constexpr std::size_t closeEnough = 2;
  for (std::string_view known : knownKeys) {
    // A difference only in case is preferred over any edit-distance match, so "facebookappid"
    // gives "FacebookAppID".
    if (boost::urls::grammar::ci_is_equal(key, known)) return known;
  }
  std::optional<std::string_view> best;
  std::size_t bestDistance = closeEnough + 1;
  for (std::string_view known : knownKeys) {
    // Keys whose lengths differ by more than the bound cannot be close; long input costs nothing.
    std::size_t lengthGap = key.size() > known.size() ? key.size() - known.size() : known.size() - key.size();
    if (lengthGap > closeEnough) continue;
    std::size_t distance = editDistance(key, known);
    // Strict less-than keeps the earlier known key on a tie, and starting bestDistance at 3
    // rejects anything more than two edits away; "shortLinkSed", one edit off, gives
    // "shortLinkSeed".
    if (distance < bestDistance) {
      best = known;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

Bundle& Bundle::main() {
  static Bundle embedded;
  return Override::resolve(embedded);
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
  // Unsigned is tested before integer because is_number_integer is also true for unsigned values;
  // a negative integer and any float answer none.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

Result<void> Bundle::set(const nlohmann::json& info) {
  if (!info.is_object()) return InputError{"", "the settings must be a JSON object"};
  if (nestedDeeperThan(info)) {
    return InputError{"", "the settings are nested deeper than " + std::to_string(maximumJSONDepth)};
  }
  // nlohmann::json keeps object keys sorted, so when there are several unknown keys the
  // alphabetically first is reported.
  for (auto it = info.begin(); it != info.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(knownKeys.begin(), knownKeys.end(), key) != knownKeys.end()) continue;
    std::string message = "unknown key " + quotedInput(key);
    if (auto meant = keyMeant(key)) message += " (did you mean " + quotedInput(*meant) + "?)";
    return InputError{"", std::move(message)};
  }
  for (const char* key : {"bundleIdentifier", "customURLScheme", "FacebookAppID"}) {
    if (!holdsKind(info, key, &nlohmann::json::is_string)) return InputError{key, "must be text"};
  }
  if (!holdsKind(info, "FacebookAutoLogAppEventsEnabled", &nlohmann::json::is_boolean)) {
    return InputError{"FacebookAutoLogAppEventsEnabled", "must be true or false"};
  }
  if (auto it = info.find("associatedDomains"); it != info.end()) {
    // ok starts false for anything that is not an array, so the loop cannot let a non-array pass.
    bool ok = it->is_array();
    for (const auto& domain : *it) ok = ok && domain.is_string();
    if (!ok) return InputError{"associatedDomains", "must be a list of texts"};
  }
  if (auto it = info.find("shortLinkSeed"); it != info.end() && !it->is_number_unsigned()) {
    return InputError{"shortLinkSeed", "must be a non-negative whole number"};
  }
  // Any non-negative whole number passes, not only 0 to 3: 7 is stored as 7.
  if (auto it = info.find("trackingAuthorization"); it != info.end() && !trackingStatusFrom(*it)) {
    return InputError{"trackingAuthorization",
                      "must be \"authorized\", \"denied\", \"restricted\", \"notDetermined\" or a non-negative "
                      "whole number"};
  }
  // Reached only when every check passed, so the value() calls in settingsFrom meet no value of
  // the wrong kind and the settings change all at once.
  settings_ = settingsFrom(info);
  return {};
}

Bundle::Settings Bundle::settingsFrom(const nlohmann::json& info) {
  Settings settings;
  settings.bundleIdentifier = info.value("bundleIdentifier", std::string("com.korvane.app"));
  // Defaults to the bundle identifier as just resolved, so {"bundleIdentifier": "x"} alone gives
  // the scheme "x".
  settings.customURLScheme = info.value("customURLScheme", settings.bundleIdentifier);
  settings.associatedDomains = info.value("associatedDomains", std::vector<std::string>{"korvane.page.link"});
  settings.facebookAutoLogAppEventsEnabled = info.value("FacebookAutoLogAppEventsEnabled", true);
  settings.facebookAppID = info.value("FacebookAppID", std::string(KORVANE_FACEBOOK_APP_ID));
  if (auto it = info.find("trackingAuthorization"); it != info.end()) {
    // The dereference relies on set() having checked this value; the default constructor's empty
    // object never reaches it.
    settings.trackingAuthorization = *trackingStatusFrom(*it);
  }
  if (auto it = info.find("shortLinkSeed"); it != info.end()) settings.shortLinkSeed = it->get<std::uint64_t>();
  return settings;
}

}  // namespace foundation
