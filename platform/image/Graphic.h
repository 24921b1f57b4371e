#pragma once
// The graphic base class: a picture that can draw itself, report its size and
// palette, load and save itself through streams, files and clipboard blocks,
// and tell listeners about changes and progress.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/Geometry.h"
#include "platform/image/Palette.h"
#include "platform/io/Stream.h"

namespace talvo {

class TCanvas;
class TGraphic;

enum class TProgressStage { psStarting, psRunning, psEnding };

// sender, stage, percent done, redraw now, rectangle, message. A handler cannot
// stop the work it is told about.
using TProgressEvent = std::function<void(TGraphic& sender, TProgressStage stage, std::uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;
using TNotifyEvent = std::function<void(TGraphic& sender)>;

// Clipboard format numbers.
inline constexpr std::uint16_t CF_BITMAP = 2;
inline constexpr std::uint16_t CF_DIB = 8;
inline constexpr std::uint16_t CF_PALETTE = 9;

class TGraphic {
 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  virtual ~TGraphic() = default;

  // Class name used in conversion messages ("Cannot assign a TBitmap to a TFoo").
  virtual std::string ClassName() const = 0;

  // Takes the content of source. The default asks source.AssignTo(*this).
  virtual void Assign(const TGraphic& source);
  // Puts this graphic's content into dest; the default raises EConvertError.
  virtual void AssignTo(TGraphic& dest) const;

  virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
  virtual bool Equals(const TGraphic& other) const;

  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  // The graphic's palette; empty when it has none.
  virtual const TPalette& Palette() const;
  virtual void SetPalette(const TPalette& palette);
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  void LoadFromFile(const std::string& path);
  // Written through a temporary file: a failed save leaves any old file intact.
  void SaveToFile(const std::string& path);
  virtual void LoadFromClipboardFormat(std::uint16_t format, const std::vector<std::uint8_t>& data,
                                       const TPalette& palette);
  virtual void SaveToClipboardFormat(std::uint16_t& format, std::vector<std::uint8_t>& data, TPalette& palette);

  // Embedded-picture data (a graphic stored inside another stream). The
  // defaults load from and save to the stream directly.
  virtual void ReadData(TStream& stream);
  virtual void WriteData(TStream& stream);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;
  bool Modified = false;
  bool PaletteModified = false;

 protected:
  // Marks the graphic modified and calls OnChange.
  virtual void Changed();

 private:
  bool transparent_ = false;
};

// Detaches a graphic's change event for a scope and puts it back on every path.
class ChangeEventDetach {
 public:
  explicit ChangeEventDetach(TGraphic& graphic) : graphic_(graphic), saved_(std::move(graphic.OnChange)) {
    graphic_.OnChange = nullptr;
  }
  ~ChangeEventDetach() { graphic_.OnChange = std::move(saved_); }
  ChangeEventDetach(const ChangeEventDetach&) = delete;
  ChangeEventDetach& operator=(const ChangeEventDetach&) = delete;

 private:
  TGraphic& graphic_;
  TNotifyEvent saved_;
};

}  // namespace talvo
