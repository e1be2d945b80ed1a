#include "platform/foundation/URL.h"

#include <boost/url/parse.hpp>
#include <cassert>
#include <cstring>
#include <new>

namespace foundation {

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

URL::Shared* URL::make(std::string_view text, bool lazy) {
  void* block = ::operator new(sizeof(Shared) + text.size());
  auto* shared = new (block) Shared(text.size(), lazy);
  std::memcpy(shared->chars(), text.data(), text.size());
  return shared;
}

URL::Shared URL::empty(0, false);

void URL::release(Shared* shared) noexcept {
  if (shared == &empty) return;
  // A sole holder cannot be raced: only a holder can make another. So the last release needs
  // no atomic write, the usual case for a URL that was made, used and dropped on one thread.
  if (shared->holders.load(std::memory_order_acquire) != 1 &&
      shared->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return;
  }
  shared->~Shared();
  ::operator delete(shared);
}

URL& URL::operator=(const URL& other) noexcept {
  if (this != &other) {
    other.shared_->holders.fetch_add(1, std::memory_order_relaxed);
    release(shared_);
    shared_ = other.shared_;
  }
  return *this;
}

URL& URL::operator=(URL&& other) noexcept {
  if (this != &other) {
    release(shared_);
    shared_ = other.shared_;
    other.shared_ = &empty;
  }
  return *this;
}

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Parsed where the URL keeps the text, so that the parts point into it.
  URL url(make(text, false));
  auto parts = parseURIReference(url.shared_->text());
  if (!parts) return std::nullopt;
  url.shared_->parts = *parts;
  return url;
}

URL URL::fromComposedString(std::string_view text) {
  assert(!text.empty() && boost::urls::parse_uri_reference(text));
  return URL(make(text, true));
}

boost::urls::url_view URL::parts() const {
  if (shared_->lazy) {
    std::call_once(shared_->once,
                   [shared = shared_] { shared->parts = *boost::urls::parse_uri_reference(shared->text()); });
  }
  return shared_->parts;
}

}  // namespace foundation
