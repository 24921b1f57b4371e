#pragma once
// The pictures compiled into the program as PNG resources, decoded by the
// program's own codec and handed to GDI as 32-bit bitmaps.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/win32/Handles.h"

namespace talvo::win32 {

// Straight (not premultiplied) blue, green, red, alpha bytes, rows top-down.
struct BgraPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
  bool Empty() const { return width == 0 || height == 0; }
};

// A picture ready for AlphaBlend: a top-down 32-bit DIB section with
// premultiplied alpha.
struct ScreenPicture {
  BitmapHandle bitmap;
  int width = 0;
  int height = 0;
  bool Empty() const { return !bitmap; }
};

// One of the TALVO_PICTURE_* resources of module (nullptr: the program);
// empty when it is missing or cannot be decoded.
BgraPixels LoadPicturePixels(int resourceId, HMODULE module = nullptr);
ScreenPicture ToScreenPicture(const BgraPixels& pixels);
ScreenPicture LoadScreenPicture(int resourceId);
// A window icon with the picture's alpha; empty for an empty picture.
IconHandle IconFromPixels(const BgraPixels& pixels);

// Draws the part of picture that starts at (sourceX, sourceY) and is width x
// height pixels at (x, y) of dc, blending by the picture's alpha.
void DrawPicturePart(HDC dc, const ScreenPicture& picture, int x, int y, int sourceX, int sourceY, int width,
                     int height);
inline void DrawPicture(HDC dc, const ScreenPicture& picture, int x, int y) {
  DrawPicturePart(dc, picture, x, y, 0, 0, picture.width, picture.height);
}

}  // namespace talvo::win32
