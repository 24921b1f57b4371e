/*
 * Creates fonts by pixel height and measures text in them, converting UTF-8 to UTF-16 for the wide
 * calls.
 */
#include "app/win32/WindowFonts.h"

#include <cwchar>

#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

FontHandle MakePixelFont(const std::string& face, int pixels, bool bold) {
  LOGFONTW font{};
  // A negative height asks for the characters' height, not the cell's.
  font.lfHeight = -pixels;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring wide = WideFromUtf8(face);
  // The zeroed record keeps the last character as the terminator, so a longer face is cut short.
  wcsncpy(font.lfFaceName, wide.c_str(), LF_FACESIZE - 1);
  return FontHandle(::CreateFontIndirectW(&font));
}

SIZE MeasureText(HFONT font, const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  MemoryDc dc(::CreateCompatibleDC(nullptr));
  const SelectedObject selected(dc.Get(), font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return size;
}

}  // namespace talvo::win32
