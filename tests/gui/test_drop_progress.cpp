// The progress display of long drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <limits>

#include "app/DropProgress.h"
#include "app/Unit1.h"
#include "app/core/Messages.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

TEST(DropProgressTest, ShowsFilesDoneAndTheCurrentFilesPercent) {
  QWidget owner;
  DropProgress progress(&owner, 0);
  progress.Update(1, 3, 40);
  ASSERT_TRUE(progress.Shown());
  const QProgressDialog* display = progress.Display();
  EXPECT_TRUE(display->isVisible());
  EXPECT_EQ(display->labelText(), QStringLiteral("1 / 3 ファイル"));
  EXPECT_EQ(display->maximum(), 100);
  EXPECT_EQ(display->value(), 40);

  progress.Update(2, 3, 7);
  EXPECT_EQ(display->labelText(), QStringLiteral("2 / 3 ファイル"));
  EXPECT_EQ(display->value(), 7);
  EXPECT_TRUE(display->isVisible()) << "the display stays until the drop ends";
}

TEST(DropProgressTest, StaysHiddenForShortDrops) {
  QWidget owner;
  {
    DropProgress progress(&owner, std::numeric_limits<int>::max());
    progress.Update(1, 2, 50);
    progress.Update(2, 2, 100);
    EXPECT_FALSE(progress.Shown());
  }
  EXPECT_TRUE(owner.findChildren<QProgressDialog*>().isEmpty());
}

TEST(DropProgressTest, CancelButtonStopsTheDropInTheMainWindow) {
  test::ScratchDir scratch;
  TForm1 form(TALVO_IMAGE_TOOL_PATH, (scratch / "talvo.ini").string());
  test::RecordingSink sink;
  form.SetMessageSink(&sink);
  form.dropProgressDelayMs = 0;
  form.show();
  std::vector<std::string> paths;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    test::WriteSolidBmp(scratch / name, 400, 300, 0x336699);
    paths.push_back((scratch / name).string());
  }

  // Clicks キャンセル once the first file is under way, from the event loop
  // the display runs while the drop works.
  bool clicked = false;
  QString buttonText;
  QTimer user;
  user.setInterval(0);
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QProgressDialog* shown : form.findChildren<QProgressDialog*>()) {
      if (!shown->isVisible() || shown->value() <= 0) continue;
      auto* button = shown->findChild<QPushButton*>();
      if (button == nullptr) continue;
      user.stop();
      clicked = true;
      buttonText = button->text();
      QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  user.start();
  form.DropFiles(paths);

  ASSERT_TRUE(clicked) << "the display never showed a button to click";
  EXPECT_EQ(buttonText, QStringLiteral("キャンセル"));
  EXPECT_EQ(sink.shown, std::vector<test::ShownMessage>({{kSomeFailedText, kReportCaption}}));
  EXPECT_TRUE(form.had_error());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"})) << "no output and no temporary file";

  // The next drop shows its display again and converts.
  sink.shown.clear();
  form.DropFiles({paths[2]});
  EXPECT_EQ(sink.shown, std::vector<test::ShownMessage>({{kAllDoneText, kReportCaption}}));
  EXPECT_TRUE(std::filesystem::exists(scratch / "c.jpg"));
}

TEST(DropProgressTest, ACancelledDisplayStaysClosed) {
  QWidget owner;
  DropProgress progress(&owner, 0);
  progress.Update(0, 2, 10);
  ASSERT_TRUE(progress.Shown());
  EXPECT_FALSE(progress.Cancelled());
  auto* button = progress.Display()->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(progress.Cancelled());
  progress.Update(1, 2, 50);
  EXPECT_FALSE(progress.Display()->isVisible());
}

}  // namespace
}  // namespace talvo
