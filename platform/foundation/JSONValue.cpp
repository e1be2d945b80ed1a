/*
 * Converts a JSON value into a platform Value by its type, recursing into arrays and objects; null
 * and any other type become an empty Value.
 */
#include "platform/foundation/JSONValue.h"

namespace foundation {

Value valueFromJSON(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(json.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto u = json.get<std::uint64_t>();
      // Unsigned numbers that fit in int64 become integers, and larger ones become doubles that
      // may lose precision: 18446744073709551615 becomes about 1.8447e19.
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(u));
      return Value(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float:
      return Value(json.get<double>());
    case nlohmann::json::value_t::string:
      return Value(json.get<std::string>());
    case nlohmann::json::value_t::array: {
      Array array;
      array.reserve(json.size());
      for (const auto& element : json) array.push_back(valueFromJSON(element));
      return Value(std::move(array));
    }
    case nlohmann::json::value_t::object: {
      Dictionary dictionary;
      // Keys arrive in nlohmann's sorted order and are unique within a JSON object, so emplace
      // never meets a duplicate.
      for (const auto& [key, element] : json.items()) dictionary.emplace(key, valueFromJSON(element));
      return Value(std::move(dictionary));
    }
    default:
      return Value();
  }
}

}  // namespace foundation
