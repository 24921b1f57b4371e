/*
 * Shows each window in turn, waits for it to paint, then writes it as a PNG into the folder.
 * Results are combined with &=, so one failed save makes the call return false while the remaining
 * pictures are still taken. Single windows are captured with grab(). The context menu and the
 * screen.png picture instead capture the whole primary screen. Each dialog is parented to the form
 * and copies its setting before being shown.
 */
#include "Screenshots.h"

#include <QColorDialog>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/qt/FontChooser.h"
#include "app/qt/Unit1.h"
#include "app/qt/Unit2.h"
#include "app/qt/Version.h"

namespace talvo {

namespace {
constexpr int kSettleMs = 300;

// Lets the windows lay out and paint before they are grabbed.
void Settle() {
  // The local loop processes layout and paint events until the timer quits it, blocking the caller
  // for kSettleMs.
  QEventLoop loop;
  QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
  loop.exec();
}

bool Save(const QPixmap& picture, const QString& folder, const char* name) {
  return picture.save(QDir(folder).filePath(QString::fromLatin1(name)));
}

bool SaveScreen(const QString& folder, const char* name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Returns false when there is no primary screen; grabWindow(0) captures the entire screen.
  return screen != nullptr && Save(screen->grabWindow(0), folder, name);
}
}  // namespace

bool SaveGuidePictures(TForm1& form, const QString& folder) {
  bool saved = true;
  form.show();
  Settle();
  saved &= Save(form.grab(), folder, "main-window.png");

  TSettingForm settings(&form);
  // The copy comes before show(), so the dialog opens with the form's values.
  settings.setting = form.setting;
  settings.show();
  Settle();
  saved &= Save(settings.grab(), folder, "settings-dialog.png");
  settings.hide();

  TVersionDialog about(&form);
  about.setting = form.setting;
  about.show();
  Settle();
  saved &= Save(about.grab(), folder, "about-box.png");
  about.hide();
  return saved;
}

bool SaveDeveloperPictures(TForm1& form, const QString& folder) {
  bool saved = true;
  form.show();
  // The popup is a separate top-level window that form.grab() would not include, so the screen is
  // captured instead.
  form.PopupMenu1->popup(form.mapToGlobal(QPoint(20, 20)));
  Settle();
  saved &= SaveScreen(folder, "context-menu.png");
  form.PopupMenu1->hide();

  TSettingForm settings(&form);
  settings.setting = form.setting;
  settings.show();
  Settle();
  saved &= SaveScreen(folder, "screen.png");
  settings.ui.CheckBox1->click();
  settings.PreViewImageMouseUp(TMouseButton::mbLeft, 0, 0);
  Settle();
  saved &= Save(settings.grab(), folder, "settings-transparent.png");
  settings.hide();

  QColorDialog colours(&form);
  // A non-native dialog is a Qt widget, so grab() can render it.
  colours.setOption(QColorDialog::DontUseNativeDialog);
  colours.show();
  Settle();
  saved &= Save(colours.grab(), folder, "colour-chooser.png");
  colours.hide();

  FontChooser fonts(QString::fromStdString(form.setting.font_name), &form);
  fonts.show();
  Settle();
  saved &= Save(fonts.grab(), folder, "font-chooser.png");
  fonts.hide();
  return saved;
}

}  // namespace talvo
