// The about dialog under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <string>

#include "app/Unit1.h"
#include "app/Version.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// Checks the design's title, size, geometry and texts only after show(), once the layout has been
// applied.
TEST(VersionDialogTest, LayoutMatchesTheDesign) {
  TVersionDialog dialog(nullptr);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_EQ(dialog.size(), QSize(216, 150));
  EXPECT_EQ(dialog.ui.Panel1->geometry(), QRect(8, 8, 201, 105));
  EXPECT_EQ(dialog.ui.Panel1->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(dialog.ui.SoftIcon->geometry(), QRect(8, 8, 32, 32));
  EXPECT_EQ(dialog.ui.SoftIcon->pixmap().size(), QSize(32, 32));
  EXPECT_EQ(dialog.ui.SoftNameLabel->text(), QStringLiteral("Kirrun用いめぇじつぅる"));
  EXPECT_EQ(dialog.ui.Label3->text(), QStringLiteral("以下のライブラリを使用してます！"));
  EXPECT_EQ(dialog.ui.Label2->text(), QStringLiteral("DUVOZA"));
  EXPECT_EQ(dialog.ui.OkButton->geometry(), QRect(72, 120, 75, 25));
}

// Every line of the panel lies inside its bevel, whole, at the screen's scale
// 1 and 2; the library's name and its rights notice do not overlap.
TEST(VersionDialogTest, EveryLineLiesInsideThePanel) {
  // The scaled pass must really run at device pixel ratio 2, or it would just repeat the scale-1
  // checks.
  if (test::InScaledRun()) {
    EXPECT_EQ(qApp->devicePixelRatio(), 2.0);
  }
  TVersionDialog dialog(nullptr);
  dialog.setting.version = TALVO_PROJECT_VERSION;
  dialog.show();
  // Shrinking the contents by one pixel a side keeps labels off the bevel line itself; a 201x105
  // contents rect becomes 199x103 at 1,1.
  const QRect inside = dialog.ui.Panel1->contentsRect().adjusted(1, 1, -1, -1);
  const QList<QLabel*> labels = dialog.ui.Panel1->findChildren<QLabel*>();
  // Seven pins the set of labels the loop covers, so adding or removing one changes this count.
  ASSERT_EQ(labels.size(), 7);
  for (const QLabel* label : labels) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_TRUE(inside.contains(label->geometry()))
        << label->geometry().x() << "," << label->geometry().y() << " " << label->width() << "x" << label->height()
        << " inside " << inside.width() << "x" << inside.height();
    // Only text labels are measured: a label holding a pixmap has no text width to fit.
    if (label->pixmap().isNull()) {
      EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text())) << "no letter cut off";
    }
  }
  // Label2 must end before Label1 begins, so the two never overlap.
  EXPECT_LT(dialog.ui.Label2->geometry().right(), dialog.ui.Label1->geometry().left());
  EXPECT_EQ(dialog.ui.CopyRightLabel->text(), QStringLiteral("Copyright(C) 2000-2005 QELM"));
  // Only the unscaled run starts the scale-2 pass, so that pass does not start another.
  if (!test::InScaledRun()) {
    test::ExpectPassesScaled(2);
  }
}

// Opened twice from the main window, with and without a version: each opening
// shows its own text, and each dialog is destroyed once when it returns.
TEST(VersionDialogTest, ShowsTheVersionAfterItsPrefix) {
  test::ScratchDir scratch;
  TForm1 main(TALVO_IMAGE_TOOL_PATH, (scratch / "t.ini").string());
  struct Case {
    std::string version;
    std::string shown;
  };
  const std::string version = TALVO_PROJECT_VERSION;
  // The first case comes back after the empty one, so text left over from an earlier opening
  // cannot pass for the current one.
  const Case cases[] = {
      {version, "ばーぢょん： " + version}, {"", "ばーぢょん： "}, {version, "ばーぢょん： " + version}};
  for (const Case& c : cases) {
    main.setting.version = c.version;
    QString text;
    int destroyed = 0;
    // Runs once the modal dialog shows, while About1Click is still blocked in it; clicking OK ends
    // that modal loop.
    const test::WhenModalShown read([&](QWidget* modal) {
      auto* dialog = qobject_cast<TVersionDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      // Counting destroyed signals checks that each opening's dialog is deleted exactly once
      // before About1Click returns.
      QObject::connect(dialog, &QObject::destroyed, [&destroyed] { ++destroyed; });
      text = dialog->ui.VersionLabel->text();
      dialog->ui.OkButton->click();
    });
    main.About1Click();
    ASSERT_TRUE(read.Ran());
    EXPECT_EQ(text, QString::fromStdString(c.shown));
    EXPECT_EQ(destroyed, 1);
  }
}

}  // namespace
}  // namespace talvo
