// The progress display of long drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <limits>

#include "app/DropProgress.h"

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

}  // namespace
}  // namespace talvo
