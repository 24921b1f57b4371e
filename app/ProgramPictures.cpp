#include "app/ProgramPictures.h"

#include <QByteArray>
#include <QFile>
#include <span>

#include "app/BitmapToQImage.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "platform/Stream.h"
#include "png/PngPicture.h"

namespace talvo {

QPixmap ProgramPicture(const QString& name) {
  QFile file(QStringLiteral(":/pictures/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();

  // The pictures are PNG files; the picture container picks the class by the
  // name's extension, so the PNG class must be registered first (once).
  TDUVOZA::Register();
  TReadOnlyMemoryStream stream(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                             static_cast<std::size_t>(bytes.size())));
  TPicture picture;
  try {
    picture.LoadFromStream(stream, name.toStdString());
  } catch (const Exception&) {
    return {};
  }
  if (const auto* png = dynamic_cast<const TDUVOZA*>(picture.Graphic()); png != nullptr && png->HasAlpha) {
    return QPixmap::fromImage(BitmapToQImage(png->Image(), &png->Mask()));
  }
  return QPixmap::fromImage(BitmapToQImage(picture.Bitmap()));
}

QIcon ProgramIcon() {
  // The 32-pixel icon is the about box's picture; the other sizes are drawn
  // for the desktop.
  QIcon icon(ProgramPicture(kIconPicture));
  for (const int size : {16, 48, 64, 128, 256}) {
    icon.addPixmap(ProgramPicture(QStringLiteral("icons/talvo-image-tool-%1.png").arg(size)));
  }
  return icon;
}

}  // namespace talvo
