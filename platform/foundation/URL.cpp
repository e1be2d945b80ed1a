#include "platform/foundation/URL.h"

#include <boost/url/parse.hpp>
#include <cassert>

namespace foundation {

std::optional<URL> URL::fromString(std::string_view text) { return fromOwnedString(std::string(text)); }

namespace {

// A URI reference is a URI or else a relative reference, and most texts here are URIs: they
// are parsed as one at once, without parse_uri_reference's trial of each alternative. A text
// that starts as a URI but does not end as one starts with a scheme and a colon, which no
// relative reference does, so trying it as one then answers what parse_uri_reference does.
boost::system::result<boost::urls::url_view> parseURIReference(std::string_view text) {
  auto uri = boost::urls::parse_uri(text);
  if (uri) return uri;
  return boost::urls::parse_relative_ref(text);
}

}  // namespace

std::optional<URL> URL::fromOwnedString(std::string text) { return fromTakenString(text); }

std::optional<URL> URL::fromTakenString(std::string& text) {
  if (text.empty()) return std::nullopt;
  auto parsed = std::make_shared<Parsed>(std::move(text), false);
  // Parsed where the text now lives, so that the parts point into the text the URL keeps.
  auto parts = parseURIReference(parsed->text);
  if (!parts) {
    text = parsed->text;
    return std::nullopt;
  }
  parsed->parts = *parts;
  return URL(std::move(parsed));
}

URL URL::fromComposedString(std::string text) {
  assert(!text.empty() && boost::urls::parse_uri_reference(text));
  return URL(std::make_shared<Parsed>(std::move(text), true));
}

boost::urls::url_view URL::parts() const {
  if (parsed_->lazy) {
    std::call_once(parsed_->once,
                   [parsed = parsed_.get()] { parsed->parts = *boost::urls::parse_uri_reference(parsed->text); });
  }
  return parsed_->parts;
}

}  // namespace foundation
