/*
 * Builds the window and dialog fonts by face name at a fixed size in pixels, so their height does
 * not depend on the screen's dots per inch.
 */
#include "app/qt/WindowFonts.h"

namespace talvo {

namespace {
constexpr int kWindowFontPixels = 12;

QFont PixelFont(const char* face) {
  QFont font(QString::fromUtf8(face));
  font.setPixelSize(kWindowFontPixels);
  return font;
}
}  // namespace

QFont MainWindowFont() { return PixelFont("MS UI Gothic"); }
QFont DialogFont() { return PixelFont("ＭＳ Ｐゴシック"); }

}  // namespace talvo
