#include "platform/foundation/URL.h"

#include <boost/url/parse.hpp>
#include <cassert>

namespace foundation {

namespace {

// A URI reference is a URI or else a relative reference, tried in that order as
// parse_uri_reference does; most texts here are URIs, which this parses without its variant.
boost::system::result<boost::urls::url_view> parseURIReference(std::string_view text) {
  auto uri = boost::urls::parse_uri(text);
  if (uri) return uri;
  return boost::urls::parse_relative_ref(text);
}

}  // namespace

std::optional<URL> URL::fromString(std::string text) {
  if (text.empty()) return std::nullopt;
  // Parsed where the URL keeps the text, so that the parts point into it.
  auto parsed = std::make_shared<Parsed>(std::move(text));
  auto parts = parseURIReference(parsed->text);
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
