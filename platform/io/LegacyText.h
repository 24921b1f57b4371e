#pragma once
// What reading the INI file needs from the system: Shift-JIS decoding and
// whether a name exists at all.
#include <string>
#include <string_view>

namespace talvo {

// Shift-JIS (code page 932) text as UTF-8; a byte that does not decode
// becomes U+FFFD and decoding goes on after it.
std::string Utf8FromShiftJis(std::string_view text);

// Whether anything, readable or not, exists at the UTF-8 path.
bool PathExists(const std::string& path);

}  // namespace talvo
