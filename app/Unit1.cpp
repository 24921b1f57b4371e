#include "app/Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLayout>
#include <QMimeData>
#include <QUrl>

#include "app/DropProgress.h"
#include "app/ModalResult.h"
#include "app/ProgramPictures.h"
#include "app/Unit2.h"
#include "app/Version.h"
#include "app/WindowFonts.h"
#include "app/core/DropPipeline.h"
#include "app/core/SettingsStore.h"

namespace talvo {

namespace {
constexpr const char* kMenuBarStyle = "QMenuBar::item { padding: 2px 3px; }";

// The local files among a drag's URLs, in the order the drag lists them, as
// the file system's own bytes.
std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}
}  // namespace

TForm1::TForm1(std::string exePath, std::string iniPath, QWidget* parent)
    : QMainWindow(parent), exePath_(std::move(exePath)), iniPath_(std::move(iniPath)), boxes_(this) {
  ui.setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(MainWindowFont());
  setWindowIcon(ProgramPicture(kIconPicture));
  ui.Image1->setPixmap(ProgramPicture(kBackgroundPicture));
  ui.Image2->hide();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Tight items, so that all three menus fit the narrow window in one row.
  ui.MainMenu1->setStyleSheet(QString::fromLatin1(kMenuBarStyle));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(ui.Setting);
  PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
  PopupMenu1->addAction(ui.About1);
  PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
  PopupMenu1->addAction(ui.Exit1);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

  for (QAction* exit : {ui.Exit1, ui.Exit2}) connect(exit, &QAction::triggered, this, &TForm1::Exit1Click);
  for (QAction* settings : {ui.Setting, ui.S1}) connect(settings, &QAction::triggered, this, &TForm1::SettingClick);
  for (QAction* about : {ui.About1, ui.About2}) connect(about, &QAction::triggered, this, &TForm1::About1Click);

  move(kDesignedLeft, kDesignedTop);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  setAcceptDrops(true);
  setting.version = QueryFileVersion(exePath_);
  if (const auto saved = LoadSettings(iniPath_, setting)) move(saved->left, saved->top);
}

void TForm1::FormClose() { SaveSettings(iniPath_, setting, WindowPosition{x(), y()}); }

void TForm1::Exit1Click() {
  // Leaves the event loop without closing the window, so nothing is saved.
  exiting_ = true;
  QCoreApplication::exit(0);
}

void TForm1::SettingClick() {
  TSettingForm dialog(this);
  dialog.setting = setting;
  if (dialog.exec() == kModalResultOk) setting = dialog.setting;
}

void TForm1::About1Click() {
  TVersionDialog dialog(this);
  dialog.setting = setting;
  dialog.exec();
}

void TForm1::DropFiles(const std::vector<std::string>& paths) {
  dropping_ = true;
  DropProgress progress(this, dropProgressDelayMs);
  DropPipeline pipeline(setting, *sink_);
  pipeline.OnProgress = [&progress, &pipeline](int done, int total, int percent) {
    progress.Update(done, total, percent);
    if (progress.Cancelled()) pipeline.Cancel();
  };
  pipeline.DropFiles(paths);
  had_error_ = pipeline.had_error();
  ui.Image2->resize(pipeline.WorkBitmap().Width(), pipeline.WorkBitmap().Height());
  dropping_ = false;
  emit DropFinished();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!exiting_) FormClose();
  event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!dropping_ && !LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalPaths(event->mimeData());
  if (dropping_ || paths.empty()) return;
  event->acceptProposedAction();
  // The drop source is released first; the files are handled from the event
  // loop right after, so the file manager does not wait for the boxes.
  QMetaObject::invokeMethod(
      this, [this, paths = std::move(paths)] { DropFiles(paths); }, Qt::QueuedConnection);
}

}  // namespace talvo
