#include "foundation/URL.h"

#include <boost/url/parse.hpp>

namespace foundation {

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty() || !boost::urls::parse_uri_reference(text)) {
    return std::nullopt;
  }
  return URL(std::string(text));
}

boost::urls::url_view URL::parts() const {
  // The text was accepted when this URL was made, so it parses again.
  return *boost::urls::parse_uri_reference(text_);
}

}  // namespace foundation
