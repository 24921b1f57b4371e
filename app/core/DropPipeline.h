#pragma once
// The drop-and-convert pipeline: each dropped ".bmp" file is loaded, stamped
// with the copyright text and saved as JPEG or PNG beside itself.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/MessageSink.h"
#include "app/core/setting_common.h"
#include "platform/Bitmap.h"

namespace talvo {

// The message that closes a drop: all converted, or some failed.
void ShowDropSummary(MessageSink& sink, bool anyFailed);

class DropPipeline {
 public:
  // Both are borrowed and must outlive the pipeline; the record is read live
  // at each drop, so changes made between drops take effect.
  DropPipeline(const KirrunSetting& setting, MessageSink& sink);
  ~DropPipeline();
  DropPipeline(const DropPipeline&) = delete;
  DropPipeline& operator=(const DropPipeline&) = delete;

  // Handles the paths in order, then shows the summary message. A drop that
  // is cancelled stops early and reports that not every file was converted.
  void DropFiles(const std::vector<std::string>& paths);
  // Asks the drop in progress to stop: the file in hand is abandoned at its
  // next progress report (no output file, an existing one kept) and the
  // files after it are skipped. Meant to be called from OnProgress.
  void Cancel() { cancelled_ = true; }
  // Converts one path as a drop does, a name without ".bmp" refused unopened;
  // any failure is reported and sets had_error(). Answers whether it converted.
  bool ConvertFile(const std::string& path);
  // Loads, stamps and saves one file; any failure is reported and sets had_error().
  void LoadImage(const std::string& path);
  // Writes WorkBitmap() as JPEG to path (atomically); raises on failure.
  void SaveImageToJpeg(const std::string& path);
  // Writes WorkBitmap() as PNG to path (atomically); raises on failure.
  void SaveImageToPng(const std::string& path);

  // True when a file of the current (or last) drop failed.
  bool had_error() const { return had_error_; }
  // The picture shown in the window: the last loaded and stamped bitmap.
  TBitmap& WorkBitmap() { return *work_; }

  // Called while a drop converts a file, with that file's place in the drop
  // (1 for the first), the number of files dropped, the file's path and its
  // percent done (0 when it is taken up, 100 once its output is written).
  // Never called for a refused file, between files or around a message. May
  // be empty.
  std::function<void(int number, int total, const std::string& path, int percent)> OnProgress;

 private:
  void ReportProgress(int percent);
  // ReportProgress for the file in hand; leaves the file when the drop was cancelled.
  void ReportFileProgress(int percent);

  const KirrunSetting& setting_;
  MessageSink& sink_;
  std::unique_ptr<TBitmap> work_;
  bool had_error_ = false;
  bool cancelled_ = false;
  // The file in hand during DropFiles: its place (from 1) and its path.
  int number_ = 0;
  const std::string* current_ = nullptr;
  int total_ = 0;
};

}  // namespace talvo
