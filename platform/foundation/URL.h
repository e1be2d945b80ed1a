// A parsed RFC 3986 URI reference, as the platform's URL type. Immutable value, safe to share
// between threads.
//
// The text is parsed once, when the URL is made: copies share the immutable text and its
// parts, so copying is cheap and parts() never parses again.
#pragma once

#include <boost/url/url_view.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class URL {
 public:
  // None for text that is not a URI reference, and for empty text.
  static std::optional<URL> fromString(std::string_view text);

  // A moved-from URL still holds its text: moving shares, as copying does.
  URL(const URL&) = default;
  URL(URL&& other) noexcept : parsed_(other.parsed_) {}
  URL& operator=(const URL&) = default;
  URL& operator=(URL&& other) noexcept {
    parsed_ = other.parsed_;
    return *this;
  }

  // There are no base URLs here, so both texts are the URL as it was written.
  const std::string& absoluteString() const { return parsed_->text; }
  const std::string& description() const { return parsed_->text; }

  // The parts, for the stand-ins that look inside a URL. Valid while this URL lives.
  boost::urls::url_view parts() const { return parsed_->parts; }

  friend bool operator==(const URL& a, const URL& b) { return a.parsed_->text == b.parsed_->text; }

 private:
  // Never moved once made, so the parts keep pointing into the text.
  struct Parsed {
    explicit Parsed(std::string_view t) : text(t) {}
    const std::string text;
    boost::urls::url_view parts;
  };
  explicit URL(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}
  std::shared_ptr<const Parsed> parsed_;  // never null
};

}  // namespace foundation
