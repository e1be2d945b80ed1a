// A recognised dynamic link. Immutable; shared between the service and its callers.
#pragma once

#include <optional>
#include <utility>

#include "platform/foundation/URL.h"

namespace dynamiclinks {

class DynamicLink {
 public:
  explicit DynamicLink(std::optional<foundation::URL> url) : url_(std::move(url)) {}
  // The deep link the dynamic link leads to, or none.
  const std::optional<foundation::URL>& url() const { return url_; }

 private:
  std::optional<foundation::URL> url_;
};

}  // namespace dynamiclinks
