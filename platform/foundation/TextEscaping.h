// Outside text made fit to show inside one line of a message: between double quotes, the way
// the platform's strings describe themselves. Whatever the text holds (line breaks, terminal
// controls, bytes that are no UTF-8), the result is valid UTF-8 on one line, and text that
// needs none of this comes out as it went in.
//
// No state; any thread.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Appends `text` to `out` with backslash and double quote escaped by a backslash, NUL, tab,
// line feed and carriage return as \0 \t \n \r, every other control character (C0, DEL, C1)
// as \u{HEX} in lower-case hex, and each maximal subpart of an ill-formed UTF-8 sequence as
// one U+FFFD (overlong forms, surrogates and code points past U+10FFFF are ill-formed).
void appendEscapedText(std::string& out, std::string_view text);

std::string escapedText(std::string_view text);

}  // namespace foundation
