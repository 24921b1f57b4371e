#include "app/core/DropPipeline.h"

#include <algorithm>

#include "app/core/FileNames.h"
#include "app/core/JpegEncoder.h"
#include "app/core/Messages.h"
#include "app/core/StampNotice.h"
#include "platform/io/SafeFileWrite.h"

namespace talvo {
namespace {

constexpr const char* kJpegExtension = ".jpg";
constexpr int kJpegQualityStep = 10;  // JPEG quality = imagequality x 10
constexpr std::int32_t kFormatPng = 1;

// Thrown out of a progress report to leave a file whose drop was cancelled.
struct FileCancelled {};

}  // namespace

DropPipeline::DropPipeline(const KirrunSetting& setting, MessageSink& sink)
    : setting_(setting), sink_(sink), work_(std::make_unique<TBitmap>()) {}

DropPipeline::~DropPipeline() = default;

void DropPipeline::ReportProgress(int percent) {
  if (OnProgress && current_ != nullptr) OnProgress(number_, total_, *current_, std::clamp(percent, 0, 100));
}

void DropPipeline::ReportFileProgress(int percent) {
  ReportProgress(percent);
  if (cancelled_) throw FileCancelled{};
}

void DropPipeline::DropFiles(const std::vector<std::string>& paths) {
  had_error_ = false;
  cancelled_ = false;
  total_ = static_cast<int>(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (cancelled_) {
      // This file and the ones after it stay unconverted.
      had_error_ = true;
      break;
    }
    number_ = static_cast<int>(i) + 1;
    current_ = &paths[i];
    if (ConvertFile(paths[i])) ReportProgress(100);
    current_ = nullptr;
  }
  // A request that came after the last file has nothing left to stop.
  cancelled_ = false;
  ShowDropSummary(sink_, had_error_);
}

bool DropPipeline::ConvertFile(const std::string& path) {
  const bool earlierError = had_error_;
  had_error_ = false;
  if (HasBitmapExtension(path)) {
    LoadImage(path);
  } else {
    // A refused file is never opened.
    sink_.ShowMessage(kNotBitmapText, kErrorCaption, path);
    had_error_ = true;
  }
  const bool converted = !had_error_;
  had_error_ = had_error_ || earlierError;
  return converted;
}

void ShowDropSummary(MessageSink& sink, bool anyFailed) {
  sink.ShowMessage(anyFailed ? kSomeFailedText : kAllDoneText, kReportCaption, {});
}

void DropPipeline::LoadImage(const std::string& path) {
  try {
    ReportFileProgress(0);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->OnProgress = [this](TGraphic&, TProgressStage, std::uint8_t percent, bool, const TRect&,
                                const std::string&) { ReportFileProgress(percent); };
    bitmap->LoadFromFile(path);
    work_ = std::move(bitmap);
    StampNotice(*work_, setting_);
    // format is 0 or 1 after loading; anything else still writes a file.
    if (setting_.format == kFormatPng) {
      SaveImageToPng(path);
    } else {
      SaveImageToJpeg(path);
    }
  } catch (const FileCancelled&) {
    // The user stopped the drop: no box for this file, only the summary.
    had_error_ = true;
  } catch (...) {
    // Whatever went wrong, the user sees one fixed message; the next file goes on.
    sink_.ShowMessage(kLoadFailedText, kErrorCaption, path);
    had_error_ = true;
  }
}

void DropPipeline::SaveImageToJpeg(const std::string& path) {
  WriteFileAtomically(ChangeFileExt(path, kJpegExtension), [this](TStream& out) {
    EncodeJpeg(*work_, setting_.imagequality * kJpegQualityStep, out,
               [this](int percent) { ReportFileProgress(percent); });
  });
}

}  // namespace talvo
