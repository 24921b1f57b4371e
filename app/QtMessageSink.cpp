#include "app/QtMessageSink.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

#include "app/QtConversions.h"

namespace talvo {

void QtMessageSink::ShowMessage(const std::string& text, const std::string& caption, const std::string& file) {
  QWidget* owner = QApplication::activeWindow();
  if (owner == nullptr) owner = fallbackOwner_.data();
  QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  if (!file.empty()) {
    // The path holds the file system's bytes, not necessarily UTF-8; it is
    // shown as it is, never read as markup.
    box.setInformativeText(QFile::decodeName(QByteArray::fromStdString(file)));
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      informative->setTextFormat(Qt::PlainText);
    }
  }
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace talvo
