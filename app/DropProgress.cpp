#include "app/DropProgress.h"

#include <QCoreApplication>
#include <algorithm>

namespace talvo {

namespace {
constexpr const char* kProgressCaption = "変換中";
constexpr const char* kProgressFormat = "%1 / %2 ファイル";
constexpr int kPercentPerFile = 100;
}  // namespace

DropProgress::DropProgress(QWidget* owner, int showAfterMs) : owner_(owner), showAfterMs_(showAfterMs) {
  clock_.start();
}

DropProgress::~DropProgress() = default;

void DropProgress::Update(int done, int total, int percent) {
  if (!dialog_) {
    if (clock_.elapsed() < showAfterMs_) return;
    dialog_ = std::make_unique<QProgressDialog>(owner_.data());
    dialog_->setWindowTitle(QString::fromUtf8(kProgressCaption));
    dialog_->setCancelButton(nullptr);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setRange(0, kPercentPerFile);
  }
  // The label counts files, the bar shows the file in hand.
  dialog_->setValue(std::clamp(percent, 0, kPercentPerFile));
  dialog_->setLabelText(QString::fromUtf8(kProgressFormat).arg(done).arg(total));
  dialog_->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace talvo
