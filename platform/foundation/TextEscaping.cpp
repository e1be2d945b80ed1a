#include "platform/foundation/TextEscaping.h"

namespace foundation {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The sequence at the start of a text: its length in bytes and its code point when it is
// well-formed UTF-8; otherwise the length of its maximal subpart, which one U+FFFD replaces.
struct Sequence {
  size_t length;
  char32_t codePoint;
  bool wellFormed;
};

// REQUIRES: `text` is not empty.
Sequence firstSequence(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead, true};
  // The well-formed ranges: the second byte's range narrows after E0, ED, F0 and F4, which
  // is what keeps out overlong forms, surrogates and code points past U+10FFFF.
  size_t continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    codePoint = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    codePoint = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, 0, false};  // a continuation byte, C0, C1 or F5..FF: never a lead
  }
  for (size_t i = 1; i <= continuations; ++i) {
    if (i == text.size() || byte(i) < low || byte(i) > high) return {i, 0, false};
    codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {continuations + 1, codePoint, true};
}

bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

// REQUIRES: isControl(codePoint), so that two hex digits hold it.
void appendControl(std::string& out, char32_t codePoint) {
  switch (codePoint) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  static constexpr std::string_view hex = "0123456789abcdef";
  out += "\\u{";
  if (codePoint >= 0x10) out.push_back(hex[codePoint >> 4]);
  out.push_back(hex[codePoint & 0xF]);
  out.push_back('}');
}

// Quotes and backslashes are escaped alike in both forms.
void appendPrintable(std::string& out, char32_t codePoint, std::string_view bytes) {
  if (codePoint == '\\' || codePoint == '"') out.push_back('\\');
  out.append(bytes);
}

// The text's first `maximumEchoLength` bytes, or fewer so as not to end inside a UTF-8 sequence;
// all of it when it is no longer.
std::string_view echoedPart(std::string_view text) {
  if (text.size() <= maximumEchoLength) return text;
  size_t end = maximumEchoLength;
  // A byte 10xxxxxx continues a UTF-8 sequence: the cut goes before the sequence's first byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return text.substr(0, end);
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const Sequence next = firstSequence(text);
    const std::string_view bytes = text.substr(0, next.length);
    text.remove_prefix(next.length);
    if (!next.wellFormed) {
      out.append(kReplacementCharacter);
    } else if (isControl(next.codePoint)) {
      appendControl(out, next.codePoint);
    } else {
      appendPrintable(out, next.codePoint, bytes);
    }
  }
}

std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscapedText(out, text);
  return out;
}

std::string cutForEcho(std::string_view text) {
  std::string_view kept = echoedPart(text);
  std::string out(kept);
  if (kept.size() < text.size()) out += "...";
  return out;
}

std::string quotedInput(std::string_view text) {
  std::string_view kept = echoedPart(text);
  std::string out;
  out.reserve(kept.size() + 5);
  out.push_back('"');
  while (!kept.empty()) {
    const Sequence next = firstSequence(kept);
    const std::string_view bytes = kept.substr(0, next.length);
    kept.remove_prefix(next.length);
    if (!next.wellFormed) {
      out.append(kReplacementCharacter);
    } else if (next.codePoint == '\n') {
      out += "\\n";
    } else if (next.codePoint == '\r') {
      out += "\\r";
    } else if (next.codePoint == '\t') {
      out += "\\t";
    } else if (next.codePoint < 0x20) {
      static constexpr std::string_view hex = "0123456789abcdef";
      out += "\\u00";
      out.push_back(hex[next.codePoint >> 4]);
      out.push_back(hex[next.codePoint & 0xF]);
    } else {
      appendPrintable(out, next.codePoint, bytes);
    }
  }
  if (text.size() > maximumEchoLength) out += "...";
  out.push_back('"');
  return out;
}

}  // namespace foundation
