/*
 * Sets UTF-8 text in FreeType faces and rasterises it into one coverage mask. FaceFor opens a face
 * once for each name and bold pair, using the file FindFontFile chooses, and caches it in faces_.
 * It sets the pixel size on every call, so a cached face holds whatever size was last requested.
 * Measure and Render both decode the text and run it through SetGlyphs, so their widths agree.
 * Render also renders each glyph at its pen position, and Composite merges the results into one
 * mask.
 */
#include "platform/text/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Exceptions.h"
#include "platform/text/freetype/FontConfig.h"

namespace talvo {

namespace {

constexpr const char* kFontEngineUnavailable = "The font engine cannot be started";
constexpr const char* kFontFileUnreadable = "The font file cannot be opened";
constexpr const char* kFontSizeOutOfRange = "Font size is out of range";
constexpr const char* kGlyphUnavailable = "A glyph cannot be rendered";

// The largest PixelSize FaceFor accepts; the smallest is 1.
constexpr int kMaxPixelSize = 2048;
constexpr char32_t kReplacementCharacter = 0xFFFD;

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Decodes UTF-8; every malformed, overlong or surrogate sequence becomes one
// U+FFFD and decoding goes on after its first byte.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string result;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned lead = bytes[i];
    // Length stays 0 for a continuation byte or any lead from 0xF8 up, which makes that byte
    // invalid.
    int length = 0;
    char32_t value = 0;
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it becomes
    // U+FFFD.
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    // A sequence cut short by the end of the text is invalid, and no byte past the end is read.
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= size;
    for (int k = 1; valid && k < length; ++k) {
      const unsigned next = bytes[i + static_cast<std::size_t>(k)];
      valid = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    // Also rejects values above U+10FFFF (F4 90 80 80 decodes to 0x110000) and encoded surrogates
    // (ED A0 80 decodes to U+D800).
    valid = valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    result.push_back(valid ? value : kReplacementCharacter);
    // An invalid sequence advances one byte. For example, E2 82 41 gives U+FFFD, then the stray 82
    // gives another U+FFFD, then 'A'.
    i += valid ? static_cast<std::size_t>(length) : 1;
  }
  return result;
}

int RoundedScale(long fontUnits, int pixelSize, int unitsPerEm) {
  // Converts font units to pixels, rounding half away from zero: 1638 units at 16 px on a
  // 2048-unit em is 12.797, which gives 13.
  return static_cast<int>(std::lround(static_cast<double>(fontUnits) * pixelSize / unitsPerEm));
}

// One glyph's coverage bitmap and where it lands relative to the cell.
struct PlacedGlyph {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Coverage;
};

}  // namespace

struct TFontEngine::Library {
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> handle;
};

// Holds an open FreeType face and whether bold must be synthesised for it. The deleter closes the
// face when its map entry is destroyed.
struct TFontEngine::Face {
  std::unique_ptr<FT_FaceRec_, FaceDeleter> handle;
  bool syntheticBold = false;

  // Ascent and descent (both positive, in pixels) at the current pixel size:
  // the face's Windows metrics when it has them, else its general ones.
  std::pair<int, int> VerticalMetrics(int pixelSize) const {
    FT_Face face = handle.get();
    // Faces that are not scalable, or have no units per em, use FreeType's size metrics. These are
    // 26.6 fixed point, and +63 >> 6 rounds them up to whole pixels: 700 (10.94 px) gives 11.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
      return {static_cast<int>((face->size->metrics.ascender + 63) >> 6),
              static_cast<int>((-face->size->metrics.descender + 63) >> 6)};
    long ascent = face->ascender;
    long descent = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // If the Windows metrics sum to zero, the general metrics are kept, so the cell does not
    // collapse to zero height.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    return {RoundedScale(ascent, pixelSize, face->units_per_EM), RoundedScale(descent, pixelSize, face->units_per_EM)};
  }

  // How many pixels synthetic bold widens each glyph: a whole pixel at
  // small sizes, growing with the size.
  static int BoldWidening(int pixelSize) { return std::max(1, (pixelSize + 12) / 24); }
};

namespace {

// Sets the glyphs of text in face one after the other on the baseline,
// advancing by whole pixels. Calls onGlyph(slot, penX) for each loaded glyph
// when given; returns the summed advance.
template <typename OnGlyph>
int SetGlyphs(FT_Face face, bool syntheticBold, int widening, const std::u32string& text, OnGlyph&& onGlyph) {
  int penX = 0;
  for (const char32_t character : text) {
    // An unmapped character gets index 0, the face's missing-glyph.
    const FT_UInt index = FT_Get_Char_Index(face, character);
    // If the glyph will not load, glyph 0 is tried before the call throws. FT_LOAD_NO_BITMAP
    // prefers outlines over embedded bitmaps, so synthetic bold can widen them.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 &&
        FT_Load_Glyph(face, 0, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
      throw Exception(kGlyphUnavailable);
    FT_GlyphSlot slot = face->glyph;
    // advance.x is 26.6 fixed point, and +32 >> 6 rounds it to the nearest pixel: 600 (9.375 px)
    // gives 9. Pens therefore stay on whole pixels.
    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (syntheticBold) {
      // Widens the outline horizontally only, by widening pixels (times 64 for 26.6). The advance
      // grows by the same amount, so the next glyph clears the thicker one.
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_EmboldenXY(&slot->outline, widening * 64, 0);
      advance += widening;
    }
    // The callback runs before penX moves on, so it receives this glyph's own origin.
    onGlyph(slot, penX);
    penX += advance;
  }
  return penX;
}

PlacedGlyph RenderSlot(FT_GlyphSlot slot, int penX, int baseline) {
  // Renders 8-bit antialiased coverage. Other pixel modes are refused because the copy below takes
  // one byte per pixel.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) throw Exception(kGlyphUnavailable);
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) throw Exception(kGlyphUnavailable);
  PlacedGlyph glyph;
  // bitmap_left counts from the pen and bitmap_top counts up from the baseline. Subtracting
  // bitmap_top from the baseline gives cell rows: with baseline 12 and bitmap_top 9, the glyph
  // starts on row 3.
  glyph.Left = penX + slot->bitmap_left;
  glyph.Top = baseline - slot->bitmap_top;
  glyph.Width = static_cast<int>(bitmap.width);
  glyph.Height = static_cast<int>(bitmap.rows);
  glyph.Coverage.resize(static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(glyph.Height));
  for (int row = 0; row < glyph.Height; ++row) {
    // A negative pitch means the rows are stored bottom-up, so the top row is read from the far
    // end. In either case only Width bytes of each padded row are copied.
    const unsigned char* source =
        bitmap.pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
                          : bitmap.buffer + static_cast<std::ptrdiff_t>(glyph.Height - 1 - row) * -bitmap.pitch;
    std::copy_n(source, glyph.Width, glyph.Coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.Width);
  }
  return glyph;
}

// Lays every glyph's coverage into one mask; where glyphs overlap their
// coverages combine as layered ink (a + b - ab).
TCoverageMask Composite(const std::vector<PlacedGlyph>& glyphs) {
  TCoverageMask mask;
  bool anyInk = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  for (const auto& glyph : glyphs) {
    // Glyphs without ink, such as spaces, do not stretch the bounds.
    if (glyph.Width == 0 || glyph.Height == 0) continue;
    if (!anyInk) {
      left = glyph.Left, top = glyph.Top, right = glyph.Left + glyph.Width, bottom = glyph.Top + glyph.Height;
      anyInk = true;
      continue;
    }
    left = std::min(left, glyph.Left);
    top = std::min(top, glyph.Top);
    right = std::max(right, glyph.Left + glyph.Width);
    bottom = std::max(bottom, glyph.Top + glyph.Height);
  }
  // If no glyph has ink, the result is an empty 0 by 0 mask at 0,0.
  if (!anyInk) return mask;
  mask.Left = left;
  mask.Top = top;
  mask.Width = right - left;
  mask.Height = bottom - top;
  mask.Coverage.assign(static_cast<std::size_t>(mask.Width) * static_cast<std::size_t>(mask.Height), 0);
  for (const auto& glyph : glyphs) {
    for (int row = 0; row < glyph.Height; ++row) {
      // Offsets inside the union box are never negative, because left and top are the minima.
      std::uint8_t* target = mask.Coverage.data() + static_cast<std::size_t>(glyph.Top - top + row) * mask.Width +
                             static_cast<std::size_t>(glyph.Left - left);
      const std::uint8_t* source = glyph.Coverage.data() + static_cast<std::size_t>(row) * glyph.Width;
      for (int column = 0; column < glyph.Width; ++column) {
        const unsigned a = target[column], b = source[column];
        // Rounded union of the two coverages: 128 over 128 gives 128 + 128 - 64 = 192. Anything
        // combined with 255 gives 255, so the sum never exceeds 255.
        target[column] = static_cast<std::uint8_t>(a + b - (a * b + 127) / 255);
      }
    }
  }
  return mask;
}

}  // namespace

TFontEngine::TFontEngine() : library_(std::make_unique<Library>()) {
  FT_Library library = nullptr;
  // The Library wrapper already exists, so the handle is owned as soon as FreeType returns it.
  if (FT_Init_FreeType(&library) != 0) throw Exception(kFontEngineUnavailable);
  library_->handle.reset(library);
}

TFontEngine::~TFontEngine() = default;

TFontEngine::Face& TFontEngine::FaceFor(const TFontRequest& font) {
  // The size is checked before the cache is used, so a bad request opens no font.
  if (font.PixelSize < 1 || font.PixelSize > kMaxPixelSize) throw Exception(kFontSizeOutOfRange);
  // The key leaves out the size: one face per name and weight serves all sizes.
  const auto key = std::make_pair(font.Name, font.Bold);
  auto found = faces_.find(key);
  if (found == faces_.end()) {
    const TFontFile file = FindFontFile(font.Name, font.Bold);
    auto opened = std::make_unique<Face>();
    FT_Face face = nullptr;
    if (FT_New_Face(library_->handle.get(), file.Path.c_str(), file.FaceIndex, &face) != 0)
      throw Exception(kFontFileUnreadable);
    opened->handle.reset(face);
    opened->syntheticBold = file.SyntheticBold;
    // Selects the Unicode charmap so that FT_Get_Char_Index takes code points.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    found = faces_.emplace(key, std::move(opened)).first;
  }
  Face& slot = *found->second;
  // The size is set on every call because the cached face keeps the last size requested of it.
  if (FT_Set_Pixel_Sizes(slot.handle.get(), 0, static_cast<FT_UInt>(font.PixelSize)) != 0)
    throw Exception(kFontSizeOutOfRange);
  return slot;
}

TSize TFontEngine::Measure(const TFontRequest& font, const std::string& utf8) {
  Face& face = FaceFor(font);
  const auto [ascent, descent] = face.VerticalMetrics(font.PixelSize);
  const int width = SetGlyphs(face.handle.get(), face.syntheticBold, Face::BoldWidening(font.PixelSize),
                              DecodeUtf8(utf8), [](FT_GlyphSlot, int) {});
  return {width, ascent + descent};
}

TCoverageMask TFontEngine::Render(const TFontRequest& font, const std::string& utf8) {
  Face& face = FaceFor(font);
  const auto [ascent, descent] = face.VerticalMetrics(font.PixelSize);
  // The baseline lies ascent pixels below the cell top, so ascent plus descent fill the cell.
  const int baseline = ascent;
  std::vector<PlacedGlyph> glyphs;
  const int width =
      SetGlyphs(face.handle.get(), face.syntheticBold, Face::BoldWidening(font.PixelSize), DecodeUtf8(utf8),
                [&](FT_GlyphSlot slot, int penX) { glyphs.push_back(RenderSlot(slot, penX, baseline)); });
  TCoverageMask mask = Composite(glyphs);
  // The cell is the total pen advance, not the extent of the ink, so the mask can be narrower or
  // wider than the cell.
  mask.Cell = {width, ascent + descent};
  return mask;
}

}  // namespace talvo
