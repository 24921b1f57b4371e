#include "app/DropProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <filesystem>

namespace talvo {

namespace {
constexpr const char* kProgressCaption = "変換中";
constexpr const char* kProgressFormat = "%1 / %2 ファイル\n%3";
constexpr const char* kCancelCaption = "キャンセル";
constexpr int kPercentPerFile = 100;
}  // namespace

DropProgress::DropProgress(QWidget* owner, int showAfterMs) : owner_(owner), showAfterMs_(showAfterMs) {
  clock_.start();
}

DropProgress::~DropProgress() = default;

bool DropProgress::Cancelled() const { return dialog_ != nullptr && dialog_->wasCanceled(); }

void DropProgress::Close() {
  if (dialog_) dialog_->hide();
}

void DropProgress::Update(int number, int total, const std::string& path, int percent) {
  // A cancelled display has closed itself and stays closed.
  if (Cancelled()) return;
  if (!dialog_) {
    if (clock_.elapsed() < showAfterMs_) return;
    dialog_ = std::make_unique<QProgressDialog>(owner_.data());
    dialog_->setWindowTitle(QString::fromUtf8(kProgressCaption));
    dialog_->setCancelButtonText(QString::fromUtf8(kCancelCaption));
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setRange(0, kPercentPerFile);
  }
  // The label names the file in hand, the bar shows how far it is.
  const QString name = QFile::decodeName(QByteArray::fromStdString(std::filesystem::path(path).filename().string()));
  dialog_->setLabelText(QString::fromUtf8(kProgressFormat).arg(number).arg(total).arg(name));
  dialog_->setValue(std::clamp(percent, 0, kPercentPerFile));
  dialog_->show();
  // Window-modal: of the user's input, only the display's own reaches the program.
  QCoreApplication::processEvents();
}

}  // namespace talvo
