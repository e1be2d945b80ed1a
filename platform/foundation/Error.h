// An error as the platform's services report it. Immutable value.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

class Error {
 public:
  Error(std::string domain, std::int64_t code, std::string localizedDescription)
      : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription)) {}
  const std::string& domain() const { return domain_; }
  std::int64_t code() const { return code_; }
  const std::string& localizedDescription() const { return localizedDescription_; }

 private:
  std::string domain_;
  std::int64_t code_;
  std::string localizedDescription_;
};

}  // namespace foundation
