#include "app/Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLayout>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include "app/DropProgress.h"
#include "app/ModalResult.h"
#include "app/ProgramPictures.h"
#include "app/Unit2.h"
#include "app/Version.h"
#include "app/WindowFonts.h"
#include "app/WindowPlacement.h"
#include "app/core/DropPipeline.h"
#include "app/core/SettingsStore.h"

namespace talvo {

namespace {
constexpr const char* kMenuBarStyle = "QMenuBar::item { padding: 2px 3px; }";

// Takes the drop's progress display off the screen before each message box,
// so that no box opens behind or beside it.
class ClosingProgressSink : public MessageSink {
 public:
  ClosingProgressSink(DropProgress& progress, MessageSink& boxes) : progress_(progress), boxes_(boxes) {}
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override {
    progress_.Close();
    boxes_.ShowMessage(text, caption, file);
  }

 private:
  DropProgress& progress_;
  MessageSink& boxes_;
};

// The parts of the screens that windows may cover.
QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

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
  setWindowIcon(ProgramIcon());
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

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  setAcceptDrops(true);
  setting.version = QueryFileVersion(exePath_);
  const auto saved = LoadSettings(iniPath_, setting);
  PlaceFrame(saved ? QPoint(saved->left, saved->top) : QPoint(kDesignedLeft, kDesignedTop));
}

void TForm1::FormClose() {
  const QPoint frame = frameGeometry().topLeft();
  SaveSettings(iniPath_, setting, WindowPosition{frame.x(), frame.y()});
}

void TForm1::PlaceFrame(const QPoint& at) {
  // Until the window is shown its frame is unknown: the title bar is taken
  // to be as high as the style draws one, and checked again once shown.
  layout()->activate();
  const int titleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  move(FramePositionOnScreens(QRect(at, size()), titleBarHeight, AvailableScreenAreas()));
  if (windowHandle() != nullptr) return;
  // A position given before the window exists is the frame's; making the
  // window now, with its final size (a later resize would turn the position
  // into the inside's), has the window manager place the frame there.
  create();
  frameChecked_ = false;
}

void TForm1::CheckFrameOnScreen() {
  const QRect frame = frameGeometry();
  // The frame is known once the window manager has put one round the window.
  if (frameChecked_ || !isVisible() || frame == geometry()) return;
  frameChecked_ = true;
  const QPoint onScreen = FramePositionOnScreens(frame, geometry().top() - frame.top(), AvailableScreenAreas());
  if (onScreen != frame.topLeft()) move(onScreen);
}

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
  ClosingProgressSink boxes(progress, *sink_);
  DropPipeline pipeline(setting, boxes);
  pipeline.OnProgress = [&progress, &pipeline](int number, int total, const std::string& path, int percent) {
    progress.Update(number, total, path, percent);
    if (progress.Cancelled()) pipeline.Cancel();
  };
  pipeline.DropFiles(paths);
  had_error_ = pipeline.had_error();
  ui.Image2->resize(pipeline.WorkBitmap().Width(), pipeline.WorkBitmap().Height());
  dropping_ = false;
  emit DropFinished();
}

bool TForm1::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::Move || event->type() == QEvent::Show) CheckFrameOnScreen();
  return handled;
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
