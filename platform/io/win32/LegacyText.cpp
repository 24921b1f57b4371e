/*
 * Converts Shift JIS text to UTF-8 through code page 932, and tests whether a path exists by
 * asking for its attributes.
 */
#include "platform/io/LegacyText.h"

#include <windows.h>

#include "platform/io/win32/WideText.h"

namespace talvo {

std::string Utf8FromShiftJis(std::string_view text) { return Utf8FromCodePage(text, 932); }

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace talvo
