#include "app/ProgramPictures.h"

#include <QFile>
#include <QImage>

namespace talvo {

QPixmap ProgramPicture(const QString& name) {
  QFile file(QStringLiteral(":/pictures/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QPixmap::fromImage(QImage::fromData(file.readAll()));
}

}  // namespace talvo
