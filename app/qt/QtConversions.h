/*
 * Converts between the core's packed TColor and QColor through the red, green and blue parts, with
 * alpha left out of both directions, and turns UTF-8 std::string text into QString.
 */
#pragma once
// Conversions between the core's value types and Qt's.
#include <QColor>
#include <QString>
#include <string>

#include "platform/image/Color.h"

namespace talvo {

inline QColor ToQColor(TColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }
inline TColor FromQColor(const QColor& color) {
  return RGBColor(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                  static_cast<std::uint8_t>(color.blue()));
}
inline QString ToQString(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace talvo
