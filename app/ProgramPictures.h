#pragma once
// The pictures compiled into the program.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace talvo {

inline constexpr const char* kBackgroundPicture = "background.png";
inline constexpr const char* kSamplePicture = "sample.png";
inline constexpr const char* kIconPicture = "icon.png";

// One of the program's pictures by file name; a null pixmap when it cannot be
// read.
QPixmap ProgramPicture(const QString& name);

// The program's icon in every size drawn for it (16 to 256 pixels), so that
// window managers and task bars can pick a sharp one.
QIcon ProgramIcon();

}  // namespace talvo
