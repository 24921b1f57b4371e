#pragma once
// Keeping a one-line label inside the room its window gives it, whatever the
// font and the screen's scale make of its text.
#include <QLabel>

namespace talvo {

// Sizes label to its text and places it between minLeft and maxRight (its
// parent's coordinates, both inclusive): at designedLeft when it fits there,
// else moved left as far as needed (not past minLeft), and when even that
// room is too narrow, with its letters set closer until the text fits.
void FitLabel(QLabel& label, int designedLeft, int minLeft, int maxRight);

}  // namespace talvo
