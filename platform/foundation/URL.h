// A parsed RFC 3986 URI reference, as the platform's URL type. Immutable value, safe to share
// between threads.
//
// The text is parsed once, when the URL is made (composed text aside, below). Copies share the
// text and its parts, which no one changes once made (a shared_ptr to const), so copying is
// cheap and parts() never parses again.
#pragma once

#include <boost/url/url_view.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace foundation {

class URL {
 public:
  // None for text that is not a URI reference, and for empty text.
  // The URL keeps the text it is given: a caller done with its text moves it in.
  static std::optional<URL> fromString(std::string text);
  // For the long dynamic link, which link components put together from a checked prefix and
  // percent-encoded values, a URI by construction: kept unparsed, its parts parsed each time
  // they are asked for. Why: nothing on its road looks inside, and a parse when made adds about
  // 13,000 instructions to a createDynamicLink call of about 34,000. REQUIRES: `text` is a URI
  // (asserted in debug builds).
  static URL fromComposedString(std::string text);

  // A moved-from URL answers empty text and empty parts; it may be destroyed or assigned.

  // There are no base URLs here, so both texts are the URL as it was written. Valid while
  // this URL, or a copy of it, lives.
  std::string_view absoluteString() const { return parsed_ ? std::string_view(parsed_->text) : std::string_view(); }
  std::string_view description() const { return absoluteString(); }

  // The parts, for the stand-ins that look inside a URL. Valid while this URL, or a copy of
  // it, lives.
  boost::urls::url_view parts() const;

  friend bool operator==(const URL& a, const URL& b) { return a.absoluteString() == b.absoluteString(); }

 private:
  // The text and the parts, which point into it: never copied or moved once made.
  struct Parsed {
    explicit Parsed(std::string t) : text(std::move(t)) {}
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    const std::string text;
    std::optional<boost::urls::url_view> parts;  // none for composed text
  };

  explicit URL(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}
  std::shared_ptr<const Parsed> parsed_;  // null only once moved from
};

}  // namespace foundation
