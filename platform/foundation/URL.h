// A parsed RFC 3986 URI reference, as the platform's URL type. Immutable value, safe to share
// between threads.
//
// The text is parsed once, when the URL is made: copies share the immutable text and its
// parts, so copying is cheap and parts() never parses again.
#pragma once

#include <boost/url/url_view.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class URL {
 public:
  // None for text that is not a URI reference, and for empty text.
  static std::optional<URL> fromString(std::string_view text);
  // The same, for text the caller gives up, which the URL then keeps without a copy.
  static std::optional<URL> fromOwnedString(std::string text);
  // The same, taking `text` from the caller only when it is a URI reference: text that is not
  // stays the caller's, for a message that names it.
  static std::optional<URL> fromTakenString(std::string& text);
  // For text that this process put together from parts it had already checked, and that is a
  // URI reference by construction (a long dynamic link): taken without a second parse, which
  // waits until parts() is first asked for. REQUIRES: `text` is a non-empty URI reference.
  static URL fromComposedString(std::string text);

  // No move operations: moving copies, so that a moved-from URL still holds its text.
  URL(const URL&) = default;
  URL& operator=(const URL&) = default;

  // There are no base URLs here, so both texts are the URL as it was written.
  const std::string& absoluteString() const { return parsed_->text; }
  const std::string& description() const { return parsed_->text; }

  // The parts, for the stand-ins that look inside a URL. Valid while this URL lives.
  boost::urls::url_view parts() const;

  friend bool operator==(const URL& a, const URL& b) { return a.parsed_->text == b.parsed_->text; }

 private:
  // Never moved once made, so the parts keep pointing into the text.
  struct Parsed {
    Parsed(std::string t, bool l) : text(std::move(t)), lazy(l) {}
    const std::string text;
    const bool lazy;  // parts are parsed on first use, under `once`
    mutable std::once_flag once;
    mutable boost::urls::url_view parts;
  };
  explicit URL(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}
  std::shared_ptr<const Parsed> parsed_;  // never null
};

}  // namespace foundation
