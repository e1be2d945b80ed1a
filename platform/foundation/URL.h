// A parsed RFC 3986 URI reference, as the platform's URL type. Immutable value; copies are
// independent. Safe to share between threads.
#pragma once

#include <boost/url/url_view.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class URL {
 public:
  // None for text that is not a URI reference, and for empty text.
  static std::optional<URL> fromString(std::string_view text);

  // There are no base URLs here, so both texts are the URL as it was written.
  const std::string& absoluteString() const { return text_; }
  const std::string& description() const { return text_; }

  // The parts, for the stand-ins that look inside a URL. Valid while this URL lives.
  boost::urls::url_view parts() const;

  friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

 private:
  explicit URL(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace foundation
