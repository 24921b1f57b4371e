#pragma once
// Layout and rasterisation of UTF-8 text with FreeType, one face per
// requested name and weight.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/Geometry.h"

namespace talvo {

// The font text is set in: face name, weight and em height in pixels.
struct TFontRequest {
  std::string Name;
  bool Bold = false;
  int PixelSize = 12;
};

// Ink of set text: coverage 0 (none) to 255 (full) per pixel, Width * Height
// bytes with rows top-down. Left and Top place column 0 and row 0 relative to
// the top-left corner of the text cell; ink may overhang the cell, so they
// may be negative and the mask may reach past the cell's right edge.
struct TCoverageMask {
  TSize Cell;  // the text cell the glyphs were set in, as Measure gives it
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Coverage;

  std::uint8_t At(int column, int row) const {
    return Coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(column)];
  }
};

// Owns a FreeType library and the faces opened through it. Not thread-safe:
// each drawing surface owns its own engine, so surfaces on different threads
// share nothing.
class TFontEngine {
 public:
  TFontEngine();
  ~TFontEngine();
  TFontEngine(const TFontEngine&) = delete;
  TFontEngine& operator=(const TFontEngine&) = delete;

  // The text cell: the glyphs' advance widths summed (no kerning) by the
  // face's ascent plus descent at the pixel size.
  TSize Measure(const TFontRequest& font, const std::string& utf8);
  // The glyphs' coverage and the cell they were set in.
  TCoverageMask Render(const TFontRequest& font, const std::string& utf8);

 private:
  struct Library;
  struct Face;
  Face& FaceFor(const TFontRequest& font);

  std::unique_ptr<Library> library_;
  // Declared after the library so the faces are closed first.
  std::map<std::pair<std::string, bool>, std::unique_ptr<Face>> faces_;
};

}  // namespace talvo
