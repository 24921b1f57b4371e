#include "app/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>

#include "app/QtConversions.h"

namespace talvo {

void QtMessageSink::ShowMessage(const std::string& text, const std::string& caption) {
  QWidget* owner = QApplication::activeWindow();
  if (owner == nullptr) owner = fallbackOwner_.data();
  QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok, owner);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace talvo
