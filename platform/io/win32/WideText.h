#pragma once
// Text at the Windows API boundary: the program keeps UTF-8 inside and hands
// UTF-16 to the wide functions.
#include <windows.h>

#include <string>
#include <string_view>

namespace talvo {

// Malformed UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// Text in a Windows code page (932: Shift-JIS) as UTF-8; a byte sequence the
// code page does not define becomes U+FFFD.
std::string Utf8FromCodePage(std::string_view text, unsigned codePage);
// The system's description of an error code, without the trailing line break.
std::string SystemErrorText(DWORD error);

}  // namespace talvo
