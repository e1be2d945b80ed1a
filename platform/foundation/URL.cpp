#include "platform/foundation/URL.h"

#include <boost/url/parse.hpp>
#include <cassert>

namespace foundation {

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Parsed where the URL keeps the text, so that the parts point into it.
  auto parsed = std::make_shared<Parsed>(std::string(text));
  auto parts = boost::urls::parse_uri_reference(parsed->text);
  if (!parts) return std::nullopt;
  parsed->parts = *parts;
  return URL(std::move(parsed));
}

URL URL::fromComposedString(std::string text) {
  assert(boost::urls::parse_uri(text));
  return URL(std::make_shared<Parsed>(std::move(text)));
}

boost::urls::url_view URL::parts() const {
  if (!parsed_) return {};
  if (parsed_->parts) return *parsed_->parts;
  return *boost::urls::parse_uri(parsed_->text);
}

}  // namespace foundation
