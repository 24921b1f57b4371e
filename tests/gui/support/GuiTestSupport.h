#pragma once
// Shared pieces of the GUI tests: a message sink that records instead of
// showing, bitmap files written byte by byte, and a way to act on a modal
// dialog while its loop runs.
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/MessageSink.h"

namespace talvo::test {

struct ShownMessage {
  std::string text;
  std::string caption;
  friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override {
    shown.push_back({text, caption});
    files.push_back(file);
  }
  std::vector<ShownMessage> shown;
  // The file each message named, in step with shown ("" for none).
  std::vector<std::string> files;
};

// Writes a bottom-up 24-bit BMP file of one colour (0x00BBGGRR).
void WriteSolidBmp(const std::filesystem::path& path, int width, int height, std::uint32_t color);

// While alive, runs action once on the application's modal widget as soon as
// one is shown (that is, from inside a modal dialog's exec()).
class WhenModalShown {
 public:
  explicit WhenModalShown(std::function<void(QWidget* modal)> action);
  ~WhenModalShown();
  WhenModalShown(const WhenModalShown&) = delete;
  WhenModalShown& operator=(const WhenModalShown&) = delete;
  bool Ran() const { return ran_; }

 private:
  std::unique_ptr<QTimer> poll_;
  std::function<void(QWidget* modal)> action_;
  bool ran_ = false;
};

struct ProgramRun {
  int exitCode = -1;  // -1 when the program did not finish normally
  std::string out;
  std::string errors;
};

// Runs program in folder with no display to reach: DISPLAY and
// WAYLAND_DISPLAY removed, QT_QPA_PLATFORM set to platform (removed when empty).
ProgramRun RunWithoutDisplay(const std::string& program, const QStringList& arguments,
                             const std::filesystem::path& folder, const QString& platform = QString());

// For checks that must hold at a screen scale, which Qt takes only at
// start-up: true inside a run of this test program that ExpectPassesScaled
// started.
bool InScaledRun();
// Runs the current test again in a child run of this test program under
// QT_SCALE_FACTOR=factor (offscreen) and expects it to pass there.
void ExpectPassesScaled(int factor);

// The INI file's lines as (section, key=value) pairs, sections lower-cased.
std::vector<std::pair<std::string, std::string>> IniEntries(const std::filesystem::path& path);

}  // namespace talvo::test
