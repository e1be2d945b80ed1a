// Outside text made fit to show inside one line of a message. Two forms: the platform's own,
// the way its strings describe themselves (diagnostics, verbose lines, values' descriptions),
// and the host's, quoted as JSON quotes a string (scenario, file and command-line messages).
// Whatever the text holds (line breaks, terminal controls, bytes that are no UTF-8), either
// form is valid UTF-8 on one line: each maximal subpart of an ill-formed UTF-8 sequence becomes
// one U+FFFD (overlong forms, surrogates and code points past U+10FFFF are ill-formed), and
// text that needs none of this comes out as it went in.
//
// No state; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// The platform's form: appends `text` to `out` with backslash and double quote escaped by a
// backslash, NUL, tab, line feed and carriage return as \0 \t \n \r, and every other control
// character (C0, DEL, C1) as \u{HEX} in lower-case hex.
void appendEscapedText(std::string& out, std::string_view text);
std::string escapedText(std::string_view text);

// Echoed input is cut to its first `maximumEchoLength` bytes (fewer, to end on a whole UTF-8
// sequence), followed by "...".
inline constexpr std::size_t maximumEchoLength = 200;
std::string cutForEcho(std::string_view text);

// The host's form: `text` cut as cutForEcho() cuts it, in double quotes, with quotes,
// backslashes and C0 control characters escaped as JSON escapes them (\" \\ \n \r \t, the
// others \u00XX).
std::string quotedInput(std::string_view text);

}  // namespace foundation
