/*
 * Loads pictures stored as raw-data resources, decodes them through TPicture, and turns them into
 * straight BGRA rows (BgraPixels). Those rows then become either a premultiplied DIB section for
 * AlphaBlend or a window icon. LoadPicturePixels locks the resource bytes, decodes them from a
 * read-only memory stream and copies the image into 32-bit rows, taking alpha from a fitting mask.
 * Every failure yields an empty result, which ToScreenPicture and IconFromPixels pass on as empty
 * handles. DrawPicturePart selects the bitmap into a temporary memory DC and blends part of it
 * onto the target.
 */
#include "app/win32/ProgramPictures.h"

#include <cstring>
#include <memory>
#include <span>

#include "app/win32/ResourceIds.h"
#include "platform/Exceptions.h"
#include "platform/image/Picture.h"
#include "platform/io/Stream.h"
#include "png/PngPicture.h"

namespace talvo::win32 {

namespace {
constexpr std::uint8_t kOpaque = 255;
// The picture container picks the graphic class by the name's extension.
constexpr const char* kPictureName = "picture.png";

// Any failed step gives an empty span. The span points into the module's loaded resource data,
// which is never freed by the caller.
std::span<const std::uint8_t> ResourceBytes(int resourceId, HMODULE module) {
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) return {};
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
  if (data == nullptr) return {};
  return {data, static_cast<std::size_t>(::SizeofResource(module, found))};
}

// A mask is used only when it is 8-bit and exactly the image's size, because PixelsOf reads one
// mask byte per image pixel from the same row and column.
bool MaskFits(const TBitmap& image, const TBitmap& mask) {
  return mask.PixelFormat() == TPixelFormat::pf8bit && mask.Width() == image.Width() && mask.Height() == image.Height();
}

// Rows of a 24-bit copy of image, with alpha from the PNG's mask (which holds
// 255 - alpha) when there is one.
BgraPixels PixelsOf(const TBitmap& image, const TBitmap* mask) {
  const std::unique_ptr<TBitmap> bgr = image.CopyAs24Bit();
  BgraPixels pixels{bgr->Width(), bgr->Height(), {}};
  pixels.bytes.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4);
  for (int row = 0; row < pixels.height; ++row) {
    const std::uint8_t* source = bgr->ScanLine(row);
    std::uint8_t* target = pixels.bytes.data() + static_cast<std::size_t>(row) * pixels.width * 4;
    for (int x = 0; x < pixels.width; ++x) {
      target[4 * x] = source[3 * x];
      target[4 * x + 1] = source[3 * x + 1];
      target[4 * x + 2] = source[3 * x + 2];
      // Example: a mask byte of 55 gives alpha 255 - 55 = 200. Without a mask, every pixel is
      // opaque.
      target[4 * x + 3] = mask != nullptr ? static_cast<std::uint8_t>(kOpaque - mask->ScanLine(row)[x]) : kOpaque;
    }
  }
  return pixels;
}

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, matching the row order of BgraPixels so that one
  // memcpy copies them.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A 32-bit DIB section holding pixels, each colour multiplied by its alpha
// when premultiply is set.
BitmapHandle DibSection(const BgraPixels& pixels, bool premultiply) {
  const BITMAPINFO info = TopDownInfo(pixels.width, pixels.height);
  void* bits = nullptr;
  BitmapHandle bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return {};
  auto* target = static_cast<std::uint8_t*>(bits);
  // At 32 bits per pixel, DIB rows need no padding, so the DIB's size equals bytes.size().
  std::memcpy(target, pixels.bytes.data(), pixels.bytes.size());
  if (premultiply) {
    for (std::size_t i = 0; i < pixels.bytes.size(); i += 4) {
      const unsigned alpha = target[i + 3];
      // Example: colour 200 with alpha 128 becomes 200 * 128 / 255 = 100 after integer division.
      for (std::size_t c = 0; c < 3; ++c) target[i + c] = static_cast<std::uint8_t>(target[i + c] * alpha / kOpaque);
    }
  }
  return bitmap;
}
}  // namespace

BgraPixels LoadPicturePixels(int resourceId, HMODULE module) {
  if (module == nullptr) module = ::GetModuleHandleW(nullptr);
  const std::span<const std::uint8_t> bytes = ResourceBytes(resourceId, module);
  if (bytes.empty()) return {};
  // Registered before loading so that the container can pick this graphic class from the extension
  // of kPictureName.
  TDUVOZA::Register();
  TReadOnlyMemoryStream stream(bytes);
  TPicture picture;
  try {
    picture.LoadFromStream(stream, kPictureName);
  } catch (const Exception&) {
    // A picture that fails to decode is treated like a missing one.
    return {};
  }
  if (const auto* png = dynamic_cast<const TDUVOZA*>(picture.Graphic()); png != nullptr) {
    // HasAlpha alone is not enough: a mask of another format or size falls back to fully opaque
    // pixels.
    const bool alpha = png->HasAlpha && MaskFits(png->Image(), png->Mask());
    return PixelsOf(png->Image(), alpha ? &png->Mask() : nullptr);
  }
  // Any other graphic is read through its bitmap, fully opaque.
  return PixelsOf(picture.Bitmap(), nullptr);
}

ScreenPicture ToScreenPicture(const BgraPixels& pixels) {
  if (pixels.Empty()) return {};
  return ScreenPicture{DibSection(pixels, true), pixels.width, pixels.height};
}

ScreenPicture LoadScreenPicture(int resourceId) { return ToScreenPicture(LoadPicturePixels(resourceId)); }

IconHandle IconFromPixels(const BgraPixels& pixels) {
  if (pixels.Empty()) return {};
  // The icon keeps straight alpha; only ToScreenPicture premultiplies.
  BitmapHandle colour = DibSection(pixels, false);
  // The alpha channel decides; the AND mask only has to exist.
  BitmapHandle mask(::CreateBitmap(pixels.width, pixels.height, 1, 1, nullptr));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour.Get();
  info.hbmMask = mask.Get();
  // CreateIconIndirect copies both bitmaps, so colour and mask can be released when they leave
  // scope here.
  return IconHandle(::CreateIconIndirect(&info));
}

void DrawPicturePart(HDC dc, const ScreenPicture& picture, int x, int y, int sourceX, int sourceY, int width,
                     int height) {
  // An empty picture or a part with no area draws nothing.
  if (picture.Empty() || width <= 0 || height <= 0) return;
  MemoryDc source(::CreateCompatibleDC(dc));
  const SelectedObject selected(source.Get(), picture.bitmap.Get());
  // A constant alpha of 255 with AC_SRC_ALPHA blends by each pixel's own alpha, which AlphaBlend
  // expects premultiplied; source and target sizes match, so nothing is stretched.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, kOpaque, AC_SRC_ALPHA};
  ::AlphaBlend(dc, x, y, width, height, source.Get(), sourceX, sourceY, width, height, blend);
}

}  // namespace talvo::win32
