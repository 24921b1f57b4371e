#pragma once
// The picture container: holds one graphic of any registered class and picks
// the class for a file by its extension (matched without regard to case).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Graphic.h"

namespace talvo {

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TFileFormat {
  std::string Extension;    // without the dot, e.g. "bmp"
  std::string Description;  // e.g. "Bitmaps"
  TGraphicFactory Create;
};

class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Registers a graphic class for an extension ("png" or ".png"). A second
  // registration of the same extension replaces the first. Thread-safe.
  // ".bmp" is registered from the start.
  static void RegisterFileFormat(const std::string& extension, const std::string& description, TGraphicFactory create);
  static void UnregisterFileFormat(const std::string& extension);
  // The registered formats, in registration order.
  static std::vector<TFileFormat> RegisteredFormats();
  static bool IsRegistered(const std::string& extension);

  // Loads a file through the class registered for its extension; raises
  // EInvalidGraphic ("Unknown picture file extension (.xyz)") otherwise.
  void LoadFromFile(const std::string& path);
  // Loads from a stream; the class is chosen by the extension of name.
  void LoadFromStream(TStream& stream, const std::string& name);
  void SaveToFile(const std::string& path);

  TGraphic* Graphic() { return graphic_.get(); }
  const TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // The picture as a bitmap: the graphic itself when it is one, otherwise the
  // graphic is assigned into a new bitmap that replaces it.
  TBitmap& Bitmap();

  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// The extension of a path without the dot, lower-cased ("" when none).
std::string LowerExtensionOf(const std::string& path);

}  // namespace talvo
