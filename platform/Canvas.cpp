/*
 * Binds a canvas to the bitmap it draws on. Text measurement, text output, rectangle fill and
 * bitmap stretching raise Exception, while stretch drawing hands the work to the graphic.
 */
#include "platform/Canvas.h"

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

// Placeholder: the text engine lands with the drawing-surface work.
namespace talvo {

struct TCanvas::FontEngine {};

TCanvas::TCanvas(TBitmap& target) : target_(target) {}
TCanvas::~TCanvas() = default;

TSize TCanvas::TextExtent(const std::string&) { throw Exception("Text output is not available yet"); }
void TCanvas::TextOut(int, int, const std::string&) { throw Exception("Text output is not available yet"); }
void TCanvas::FillRect(const TRect&) { throw Exception("FillRect is not available yet"); }
// The graphic draws itself through this canvas, so its own Draw decides how it is scaled.
void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) { graphic.Draw(*this, rect); }
void TCanvas::StretchBitmap(const TRect&, const TBitmap&) { throw Exception("StretchBitmap is not available yet"); }

}  // namespace talvo
