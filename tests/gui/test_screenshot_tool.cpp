// The developer's screenshot tool, run as a program under the offscreen
// platform: the user guide's three pictures, each window at its real size.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "app/qt/Unit1.h"
#include "app/qt/Unit2.h"
#include "app/qt/Version.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// Two minutes for the tool to save its pictures and exit.
constexpr int kRunTimeoutMs = 120000;

TEST(ScreenshotToolTest, SavesTheGuidesThreePicturesAtTheWindowsSizes) {
  test::ScratchDir scratch;
  const auto folder = scratch / "images";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The child process inherits the environment but runs on the offscreen platform, needing no
  // display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(TALVO_SCREENSHOTS_TOOL_PATH), {QString::fromStdString(folder.string())});
  ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
  // On failure the tool's standard error is shown with the exit code.
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

  // Windows built here give the sizes each saved picture must match. The main window is shown
  // before its size is taken.
  TForm1 main(TALVO_IMAGE_TOOL_PATH, (scratch / "t.ini").string());
  main.show();
  TSettingForm settings(&main);
  TVersionDialog about(&main);
  const std::pair<const char*, QSize> pictures[] = {
      {"main-window.png", main.size()},
      {"settings-dialog.png", settings.size()},
      {"about-box.png", about.size()},
  };
  std::size_t files = 0;
  // Only regular files are counted, so any folders the tool might make do not count.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, std::size(pictures)) << "only the guide's pictures without --all";
  for (const auto& [name, size] : pictures) {
    // Each file is read as PNG. A missing or unreadable file gives a null image.
    const QImage picture(QString::fromStdString((folder / name).string()), "PNG");
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_EQ(picture.size(), size) << name;
  }
}

}  // namespace
}  // namespace talvo
