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

// Passing 0 as the second argument lets the first Update show the display at once. The next test
// passes the largest int and the display stays hidden.
TEST(DropProgressTest, ShowsTheFileInHandByNumberAndNameAndItsPercent) {
  QWidget owner;
  DropProgress progress(&owner, 0);
  // Update takes the file's number, the count, a path and a percent. The label reads "number /
  // count ファイル" and then only the part after the last slash. So "/pictures/shot one.bmp" gives
  // "shot one.bmp", with its space kept.
  progress.Update(1, 6, "/pictures/shot one.bmp", 81);
  ASSERT_TRUE(progress.Shown());
  const QProgressDialog* display = progress.Display();
  EXPECT_TRUE(display->isVisible());
  EXPECT_EQ(display->windowTitle(), QStringLiteral("変換中"));
  EXPECT_EQ(display->labelText(), QStringLiteral("1 / 6 ファイル\nshot one.bmp"));
  // The range is fixed at 0 to 100 and the value is the percent passed in (81 here), not a
  // position among the six files.
  EXPECT_EQ(display->maximum(), 100);
  EXPECT_EQ(display->value(), 81);

  // A bare name with no folder is shown unchanged. The value may fall from 81 to 7 because the
  // percent belongs to each file, not to the whole drop.
  progress.Update(2, 6, "写真.bmp", 7);
  EXPECT_EQ(display->labelText(), QStringLiteral("2 / 6 ファイル\n写真.bmp"));
  EXPECT_EQ(display->value(), 7);
  EXPECT_TRUE(display->isVisible());

  // Close only hides the display and does not end it. The following Update brings it back with the
  // new file's label.
  progress.Close();
  EXPECT_FALSE(display->isVisible()) << "closed for a message box";
  progress.Update(3, 6, "/pictures/c.bmp", 0);
  EXPECT_TRUE(display->isVisible()) << "back for the next file";
  EXPECT_EQ(display->labelText(), QStringLiteral("3 / 6 ファイル\nc.bmp"));
}

TEST(DropProgressTest, StaysHiddenForShortDrops) {
  QWidget owner;
  {
    // With the largest int as the second argument, two updates in quick succession never make the
    // display show.
    DropProgress progress(&owner, std::numeric_limits<int>::max());
    progress.Update(1, 2, "a.bmp", 50);
    progress.Update(2, 2, "b.bmp", 100);
    EXPECT_FALSE(progress.Shown());
  }
  // Once the DropProgress is destroyed, the owner has no QProgressDialog child left from a display
  // that never showed.
  EXPECT_TRUE(owner.findChildren<QProgressDialog*>().isEmpty());
}

// Records each message box with what was on the screen when it opened: any
// progress display still showing, and the label it showed last.
class WatchingSink : public MessageSink {
 public:
  // Holds the window by reference, so the window must outlive the sink. Each test declares the
  // window before the sink.
  explicit WatchingSink(const QWidget& form) : form_(form) {}
  // The caption and file arguments are ignored. The text is added to madeBeforeMessage once for
  // each progress display found under the window, so two displays would record it twice.
  void ShowMessage(const std::string& text, const std::string&, const std::string&) override {
    shown.push_back(text);
    for (const QProgressDialog* display : form_.findChildren<QProgressDialog*>()) {
      madeBeforeMessage.push_back(text);
      if (display->isVisible()) displayedAtMessage.push_back(text);
    }
  }
  // Every message in the order the window raised it, whether or not a display existed.
  std::vector<std::string> shown;
  // The messages that found a display made in their drop, and showing.
  std::vector<std::string> madeBeforeMessage;
  // Messages that opened while some display was visible. The tests expect this list to stay empty.
  std::vector<std::string> displayedAtMessage;

 private:
  const QWidget& form_;
};

// With the window's delay at 0, a display appears as soon as a file's conversion reports progress.
TEST(DropProgressTest, ShowsOnlyWhileAFileIsConvertedAndNeverBehindABox) {
  test::ScratchDir scratch;
  TForm1 form(TALVO_IMAGE_TOOL_PATH, (scratch / "talvo.ini").string());
  WatchingSink sink(form);
  form.SetMessageSink(&sink);
  form.dropProgressDelayMs = 0;
  form.show();
  test::WriteWholeFile(scratch / "x.txt", {'x'});
  test::WriteWholeFile(scratch / "y.txt", {'y'});
  // Only the two bytes "BM", so the file is not refused as a non-bitmap. Instead it fails at
  // loading and gets kLoadFailedText.
  test::WriteWholeFile(scratch / "broken.bmp", {'B', 'M'});
  // A real bitmap that converts. It is dropped twice below, as the second and the fourth file.
  test::WriteSolidBmp(scratch / "big.bmp", 600, 400, 0x336699);

  // Only refused files: nothing is converted, so the display never shows.
  form.DropFiles({(scratch / "x.txt").string(), (scratch / "y.txt").string()});
  // Each refused file gets its own box, and one summary box follows because some files failed.
  EXPECT_EQ(sink.shown, (std::vector<std::string>{kNotBitmapText, kNotBitmapText, kSomeFailedText}));
  // madeBeforeMessage is empty only if no QProgressDialog existed at any of the three boxes.
  EXPECT_TRUE(sink.madeBeforeMessage.empty()) << "no display for a drop that converts nothing";

  // Files converted between the boxes: the display shows for them (its label
  // names the file in hand) and is gone whenever a box opens.
  sink.shown.clear();
  // displayedAtMessage is not cleared because the first drop created no display, so it is still
  // empty.
  sink.madeBeforeMessage.clear();
  QStringList labels;
  // A zero-interval timer fires whenever the event loop runs during the drop. Each visible label
  // is recorded once, so the list shows which files appeared in hand.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (const QProgressDialog* display : form.findChildren<QProgressDialog*>()) {
      if (display->isVisible() && !labels.contains(display->labelText())) labels << display->labelText();
    }
  });
  watch.start();
  // The numbering is 1 x.txt (refused), 2 big.bmp, 3 broken.bmp (fails to load), 4 big.bmp again.
  form.DropFiles({(scratch / "x.txt").string(), (scratch / "big.bmp").string(), (scratch / "broken.bmp").string(),
                  (scratch / "big.bmp").string()});
  watch.stop();
  // The message for broken.bmp comes between the refusal and the summary, in drop order.
  EXPECT_EQ(sink.shown, (std::vector<std::string>{kNotBitmapText, kLoadFailedText, kSomeFailedText}));
  EXPECT_FALSE(sink.madeBeforeMessage.empty()) << "the display showed for the converted files";
  EXPECT_TRUE(sink.displayedAtMessage.empty()) << "a box opened with the display on the screen";
  // Refused files still count in the numbering: big.bmp is "2 / 4", not "1 / 3".
  EXPECT_TRUE(labels.contains(QStringLiteral("2 / 4 ファイル\nbig.bmp"))) << labels.join(u'|').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("4 / 4 ファイル\nbig.bmp"))) << labels.join(u'|').toStdString();
  // x.txt is refused before any conversion, so "1 / 4" is never shown.
  for (const QString& label : labels) EXPECT_FALSE(label.startsWith(u'1')) << "the refused file is never in hand";
}

// The window's delay is 0 so the display, with its button, exists while the first file converts.
TEST(DropProgressTest, CancelButtonStopsTheDropInTheMainWindow) {
  test::ScratchDir scratch;
  TForm1 form(TALVO_IMAGE_TOOL_PATH, (scratch / "talvo.ini").string());
  WatchingSink sink(form);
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
      // Waits for a visible display with a value above 0, so the click lands after the first
      // file's conversion has begun.
      if (!shown->isVisible() || shown->value() <= 0) continue;
      // The first QPushButton inside the display is taken as its cancel button. Its text is
      // checked below.
      auto* button = shown->findChild<QPushButton*>();
      if (button == nullptr) continue;
      // The timer is stopped before the click, so only one click is ever made.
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
  // Cancelling raises no box for any file, only the summary that some files failed.
  EXPECT_EQ(sink.shown, std::vector<std::string>{kSomeFailedText});
  EXPECT_TRUE(sink.displayedAtMessage.empty()) << "the summary opened with the display on the screen";
  EXPECT_TRUE(form.had_error());
  std::vector<std::string> left;
  // Listing the scratch folder shows that no .jpg output and no temporary file remain next to the
  // three inputs.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"})) << "no output and no temporary file";

  // The next drop shows its display again and converts.
  sink.shown.clear();
  // The cancel does not carry over: a new drop of c.bmp converts it and reports all done.
  form.DropFiles({paths[2]});
  EXPECT_EQ(sink.shown, std::vector<std::string>{kAllDoneText});
  EXPECT_TRUE(sink.displayedAtMessage.empty());
  EXPECT_TRUE(std::filesystem::exists(scratch / "c.jpg"));
}

// A display built directly, as in the first test, with a delay of 0.
TEST(DropProgressTest, ACancelledDisplayStaysClosed) {
  QWidget owner;
  DropProgress progress(&owner, 0);
  progress.Update(1, 2, "a.bmp", 10);
  ASSERT_TRUE(progress.Shown());
  EXPECT_FALSE(progress.Cancelled());
  auto* button = progress.Display()->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  // Clicking the display's only push button is what sets Cancelled.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(progress.Cancelled());
  // Unlike after Close, an Update following a cancel leaves the display hidden.
  progress.Update(2, 2, "b.bmp", 50);
  EXPECT_FALSE(progress.Display()->isVisible());
}

}  // namespace
}  // namespace talvo
