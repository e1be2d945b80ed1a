#include "foundation/URL.h"

#include <boost/url/parse.hpp>

namespace foundation {

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto parsed = std::make_shared<Parsed>(text);
  // Parsed from the copy, so that the parts point into the text the URL keeps.
  auto parts = boost::urls::parse_uri_reference(parsed->text);
  if (!parts) return std::nullopt;
  parsed->parts = *parts;
  return URL(std::move(parsed));
}

}  // namespace foundation
