#pragma once
// The fonts of the windows: faces and heights in pixels, as designed.
#include <string>

#include "app/win32/Handles.h"

namespace talvo::win32 {

inline constexpr const char* kMainWindowFace = "MS UI Gothic";
inline constexpr const char* kDialogFace = "ＭＳ Ｐゴシック";
inline constexpr int kWindowFontPixels = 12;

// A Shift-JIS font of face (UTF-8), pixels high (cell height excluded: the
// characters' height), bold or not.
FontHandle MakePixelFont(const std::string& face, int pixels, bool bold = false);

// The width and height of text (UTF-8) drawn in font.
SIZE MeasureText(HFONT font, const std::string& text);

}  // namespace talvo::win32
