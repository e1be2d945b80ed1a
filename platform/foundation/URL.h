// A parsed RFC 3986 URI reference, as the platform's URL type. Immutable value, safe to share
// between threads.
//
// The text is parsed once, when the URL is made: copies share the immutable text and its
// parts, so copying is cheap and parts() never parses again. Text and parts live in one
// allocation, counted by the URLs that share it.
#pragma once

#include <atomic>
#include <boost/url/url_view.hpp>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>

namespace foundation {

class URL {
 public:
  // None for text that is not a URI reference, and for empty text.
  static std::optional<URL> fromString(std::string_view text);
  // For text that this process put together from parts it had already checked, and that is a
  // URI reference by construction (a long dynamic link): taken without a second parse, which
  // waits until parts() is first asked for. REQUIRES: `text` is a non-empty URI reference.
  static URL fromComposedString(std::string_view text);

  URL(const URL& other) noexcept : shared_(other.shared_) { shared_->holders.fetch_add(1, std::memory_order_relaxed); }
  // A moved-from URL has empty text and no parts: moving hands the hold over without touching
  // the count, which other threads may be changing.
  URL(URL&& other) noexcept : shared_(other.shared_) { other.shared_ = &empty; }
  URL& operator=(const URL& other) noexcept;
  URL& operator=(URL&& other) noexcept;
  ~URL() { release(shared_); }

  // There are no base URLs here, so both texts are the URL as it was written. Valid while
  // this URL lives.
  std::string_view absoluteString() const { return shared_->text(); }
  std::string_view description() const { return shared_->text(); }

  // The parts, for the stand-ins that look inside a URL. Valid while this URL lives.
  boost::urls::url_view parts() const;

  friend bool operator==(const URL& a, const URL& b) { return a.absoluteString() == b.absoluteString(); }

 private:
  // The head of the allocation; the text follows it. Never moved once made, so the parts keep
  // pointing into the text.
  struct Shared {
    Shared(std::size_t s, bool l) : size(s), lazy(l) {}
    std::atomic<std::size_t> holders{1};
    const std::size_t size;
    const bool lazy;  // parts are parsed on first use, under `once`
    std::once_flag once;
    boost::urls::url_view parts;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
    std::string_view text() const { return {reinterpret_cast<const char*>(this + 1), size}; }
  };
  static Shared* make(std::string_view text, bool lazy);
  // What a moved-from URL holds; never freed, so its count is not kept.
  static Shared empty;
  static void release(Shared* shared) noexcept;

  explicit URL(Shared* shared) : shared_(shared) {}
  Shared* shared_;  // never null
};

}  // namespace foundation
