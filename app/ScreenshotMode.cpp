/*
 * Saves pictures of the program's windows without a person. Each window is shown, given time to
 * lay out and paint, grabbed and hidden, in a fixed order: the main window, its context menu, the
 * settings dialog, the colour chooser, the font chooser and the about box. Every save's result is
 * and-ed into one flag. A failed picture, even one lost to a folder that could not be made, does
 * not stop the rest from being tried, but it makes the run return 1.
 */
#include "app/ScreenshotMode.h"

#include <QColorDialog>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/FontChooser.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Version.h"

namespace talvo {

namespace {
constexpr int kSettleMs = 300;

// Lets the windows lay out and paint before they are grabbed.
void Settle() {
  QEventLoop loop;
  QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
  loop.exec();
}

bool Save(const QPixmap& picture, const QString& folder, const char* name) {
  return picture.save(QDir(folder).filePath(QString::fromLatin1(name)));
}
}  // namespace

int SaveScreenshots(TForm1& form, const QString& folder) {
  QDir().mkpath(folder);
  bool saved = true;
  form.show();
  Settle();
  saved &= Save(form.grab(), folder, "main.png");

  // A popup menu is a window of its own, so it shows only in a grab of the whole primary screen.
  form.PopupMenu1->popup(form.mapToGlobal(QPoint(20, 20)));
  Settle();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    saved &= Save(screen->grabWindow(0), folder, "context-menu.png");
  form.PopupMenu1->hide();

  TSettingForm settings(&form);
  settings.setting = form.setting;
  settings.show();
  Settle();
  saved &= Save(settings.grab(), folder, "settings.png");
  if (QScreen* screen = QGuiApplication::primaryScreen()) saved &= Save(screen->grabWindow(0), folder, "screen.png");
  settings.ui.CheckBox1->click();
  settings.PreViewImageMouseUp(TMouseButton::mbLeft, 0, 0);
  Settle();
  saved &= Save(settings.grab(), folder, "settings-transparent.png");
  settings.hide();

  QColorDialog colours(&form);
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

  TVersionDialog about(&form);
  about.setting = form.setting;
  about.show();
  Settle();
  saved &= Save(about.grab(), folder, "about.png");
  about.hide();
  return saved ? 0 : 1;
}

}  // namespace talvo
