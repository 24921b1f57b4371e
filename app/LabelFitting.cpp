#include "app/LabelFitting.h"

#include <algorithm>

namespace talvo {

namespace {
// Whole pixels each letter gives up when the text is set closer.
constexpr qreal kSpacingStep = 0.25;
// How close the letters may come: a quarter of the font's height, so that
// the text stays readable even when it does not fit.
constexpr qreal kMostCondensed = 0.25;
}  // namespace

void FitLabel(QLabel& label, int designedLeft, int minLeft, int maxRight) {
  QFont font = label.font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  label.setFont(font);
  label.adjustSize();
  const int room = maxRight - minLeft + 1;
  const qreal limit = -kMostCondensed * QFontMetricsF(font).height();
  for (qreal spacing = -kSpacingStep; label.width() > room && spacing >= limit; spacing -= kSpacingStep) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label.setFont(font);
    label.adjustSize();
  }
  label.move(std::max(minLeft, std::min(designedLeft, maxRight + 1 - label.width())), label.y());
}

}  // namespace talvo
