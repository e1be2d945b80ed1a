#include "platform/foundation/Value.h"

#include <sstream>

#include "platform/foundation/TextEscaping.h"

namespace foundation {

namespace {

struct Describe {
  std::ostringstream& out;
  void operator()(std::monostate) const { out << "null"; }
  void operator()(bool b) const { out << (b ? "true" : "false"); }
  void operator()(std::int64_t i) const { out << i; }
  void operator()(double d) const { out << d; }
  // Texts and keys are outside input (launch options, a source application): escaped, so that
  // no description can start a line of its own.
  void operator()(const std::string& s) const { out << '"' << escapedText(s) << '"'; }
  void operator()(const URL& u) const { out << "URL(" << u.absoluteString() << ')'; }
  void operator()(const Array& a) const {
    out << '[';
    const char* separator = "";
    for (const Value& v : a) {
      out << separator << v.debugDescription();
      separator = ", ";
    }
    out << ']';
  }
  void operator()(const Dictionary& d) const {
    out << '{';
    const char* separator = "";
    for (const auto& [key, v] : d) {
      out << separator << '"' << escapedText(key) << "\": " << v.debugDescription();
      separator = ", ";
    }
    out << '}';
  }
  void operator()(const Object& o) const { out << '<' << o.className() << '>'; }
};

}  // namespace

std::string Value::debugDescription() const {
  std::ostringstream out;
  std::visit(Describe{out}, v_);
  return out.str();
}

}  // namespace foundation
