// The font engine on Windows: GDI sets the text in a grey-scale anti-aliased
// memory bitmap, and the coverage is read back from it.
#include "platform/text/FontEngine.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/Exceptions.h"
#include "platform/io/win32/WideText.h"

namespace talvo {

namespace {

constexpr const char* kFontEngineUnavailable = "The font engine cannot be started";
constexpr const char* kFontSizeOutOfRange = "Font size is out of range";
constexpr const char* kGlyphUnavailable = "A glyph cannot be rendered";

constexpr int kMaxPixelSize = 2048;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

struct DcDeleter {
  void operator()(HDC dc) const { ::DeleteDC(dc); }
};

// Selects object into dc for the lifetime of the guard.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~Selection() { ::SelectObject(dc_, previous_); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace

struct TFontEngine::Library {
  std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter> dc;
};

// One face name and weight; the GDI font is made again when the size changes.
struct TFontEngine::Face {
  std::wstring name;
  bool bold = false;
  int pixelSize = 0;
  FontHandle font;

  HFONT At(int size) {
    if (size != pixelSize || !font) {
      // A negative height asks for the character height (the em) in pixels.
      HFONT made =
          ::CreateFontW(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
      if (made == nullptr) throw Exception(kFontEngineUnavailable);
      font.reset(made);
      pixelSize = size;
    }
    return font.get();
  }
};

TFontEngine::TFontEngine() : library_(std::make_unique<Library>()) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) throw Exception(kFontEngineUnavailable);
  library_->dc.reset(dc);
}

TFontEngine::~TFontEngine() = default;

TFontEngine::Face& TFontEngine::FaceFor(const TFontRequest& font) {
  if (font.PixelSize < 1 || font.PixelSize > kMaxPixelSize) throw Exception(kFontSizeOutOfRange);
  const auto key = std::make_pair(font.Name, font.Bold);
  auto found = faces_.find(key);
  if (found == faces_.end()) {
    auto face = std::make_unique<Face>();
    // GDI takes at most LF_FACESIZE - 1 characters of a face name.
    face->name = WideFromUtf8(font.Name).substr(0, LF_FACESIZE - 1);
    face->bold = font.Bold;
    found = faces_.emplace(key, std::move(face)).first;
  }
  return *found->second;
}

TSize TFontEngine::Measure(const TFontRequest& font, const std::string& utf8) {
  HDC dc = library_->dc.get();
  Selection selected(dc, FaceFor(font).At(font.PixelSize));
  const std::wstring text = WideFromUtf8(utf8);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  SIZE extent{};
  if (!text.empty() && !::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent))
    throw Exception(kGlyphUnavailable);
  return {static_cast<int>(extent.cx), static_cast<int>(metrics.tmHeight)};
}

TCoverageMask TFontEngine::Render(const TFontRequest& font, const std::string& utf8) {
  TCoverageMask mask;
  mask.Cell = Measure(font, utf8);
  const std::wstring text = WideFromUtf8(utf8);
  if (text.empty()) return mask;

  // Ink may overhang the cell (italic slants, bold strokes, accents): the
  // bitmap leaves one em of room on every side.
  HDC dc = library_->dc.get();
  const int margin = font.PixelSize;
  const int width = mask.Cell.cx + 2 * margin;
  const int height = mask.Cell.cy + 2 * margin;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapHandle bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) throw Exception(kGlyphUnavailable);
  std::memset(bits, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  {
    Selection selectedBitmap(dc, bitmap.get());
    Selection selectedFont(dc, FaceFor(font).At(font.PixelSize));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    if (!::TextOutW(dc, margin, margin, text.c_str(), static_cast<int>(text.size())))
      throw Exception(kGlyphUnavailable);
    ::GdiFlush();
  }

  // White on black: any channel is the coverage; green is the one GDI never
  // shifts when it smooths sub-pixels.
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  auto coverage = [&](int x, int y) {
    return pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
                  1];
  };
  int left = width, top = height, right = 0, bottom = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (coverage(x, y) != 0) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  if (right <= left) return mask;
  mask.Left = left - margin;
  mask.Top = top - margin;
  mask.Width = right - left;
  mask.Height = bottom - top;
  mask.Coverage.resize(static_cast<std::size_t>(mask.Width) * static_cast<std::size_t>(mask.Height));
  for (int y = 0; y < mask.Height; ++y)
    for (int x = 0; x < mask.Width; ++x)
      mask.Coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.Width) + static_cast<std::size_t>(x)] =
          coverage(left + x, top + y);
  return mask;
}

}  // namespace talvo
