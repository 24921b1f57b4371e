// The progress window of a drop: what it shows, that no message box opens
// behind it, and its キャンセル button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PipelineFixture.h"
#include "app/win32/DropProgress.h"
#include "app/win32/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/Utf8Path.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

using win32::DropProgress;
using win32::TForm1;

// Each case shows that the label keeps only the last path component, whether it is split by
// backslashes, by forward slashes or not at all. The count line is "number / total ファイル", so 1 and
// 6 with "C:\\写真\\一枚目.bmp" give "1 / 6 ファイル\n一枚目.bmp".
TEST(DropProgressTest, LabelNamesTheFileInHandOnItsSecondLine) {
  struct Case {
    int number, total;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {1, 6, "C:\\写真\\一枚目.bmp", "1 / 6 ファイル\n一枚目.bmp"},
      {6, 6, "Z:/tmp/last one.bmp", "6 / 6 ファイル\nlast one.bmp"},
      {2, 3, "relative.bmp", "2 / 3 ファイル\nrelative.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(DropProgress::LabelText(c.number, c.total, c.path), c.expected);
}

// Members are destroyed in reverse order, so form_ goes first. It therefore never outlives the
// sink it reports to or the scratch directory that holds its INI file.
class DropProgressWindowTest : public ::testing::Test {
 protected:
  DropProgressWindowTest() : form_(ExecutablePath(), Utf8FromPath(scratch_ / "t.ini")) {
    form_.SetMessageSink(&sink_);
    // A zero delay puts the progress window up as soon as a file starts. The main-window tests use
    // a long delay to keep it away.
    form_.dropProgressDelayMs = 0;
    ::ShowWindow(form_.Handle(), SW_SHOWNORMAL);
    // Handles the pending show and paint messages before the test starts dropping.
    PumpMessages();
  }
  std::filesystem::path Bmp(const std::string& name) const {
    const auto path = scratch_.Path() / PathFromUtf8(name);
    // Large enough that a file reports progress several times.
    WriteWholeFile(path, MakeSolidBmp24(600, 400, 0x406080));
    return path;
  }

  ScratchDir scratch_;
  RecordingSink sink_;
  TForm1 form_;
};

// Drops two bitmaps around a text file. This watches the progress window through OnDropProgress
// and the message boxes through the sink's onShow.
TEST_F(DropProgressWindowTest, ShowsWhileAFileIsConvertedAndClosesBeforeEachBox) {
  const auto first = Bmp("一.bmp");
  const auto note = scratch_.Path() / "note.txt";
  WriteWholeFile(note, {'x'});
  const auto second = Bmp("二.bmp");

  std::vector<std::string> labels;
  std::string caption;
  std::string button;
  bool ownerDisabled = false;
  // This runs at each progress report. ownerDisabled is ORed, so seeing the owner disabled at any
  // one report is enough.
  form_.OnDropProgress = [&](DropProgress& progress) {
    labels.push_back(WindowText(::GetDlgItem(progress.Window(), DropProgress::LabelId)));
    caption = WindowText(progress.Window());
    button = WindowText(::GetDlgItem(progress.Window(), DropProgress::CancelId));
    ownerDisabled = ownerDisabled || !::IsWindowEnabled(form_.Handle());
  };
  std::vector<bool> progressUpAtBox;
  std::vector<bool> ownerEnabledAtBox;
  // This runs as each box would open. It notes whether the progress window still exists and
  // whether the owner is usable at that moment.
  sink_.onShow = [&](const std::string&) {
    progressUpAtBox.push_back(ThreadWindowOfClass(L"TalvoDropProgress") != nullptr);
    ownerEnabledAtBox.push_back(::IsWindowEnabled(form_.Handle()) != FALSE);
  };

  form_.DropFiles({Utf8FromPath(first), Utf8FromPath(note), Utf8FromPath(second)});

  EXPECT_EQ(sink_.messages, (std::vector<Message>{kRefused, kSomeFailed}));
  // Neither box found the progress window or a disabled owner, so the drop closes the window and
  // re-enables the owner before each box.
  EXPECT_EQ(progressUpAtBox, (std::vector<bool>{false, false}));
  EXPECT_EQ(ownerEnabledAtBox, (std::vector<bool>{true, true}));
  ASSERT_FALSE(labels.empty());
  // The refused text file still counts, so the second bitmap is the third of three.
  EXPECT_EQ(labels.front(), "1 / 3 ファイル\n一.bmp");
  EXPECT_EQ(labels.back(), "3 / 3 ファイル\n二.bmp");
  EXPECT_EQ(caption, "変換中");
  EXPECT_EQ(button, "キャンセル");
  EXPECT_TRUE(ownerDisabled);
  // Once the drop returns, the progress window is gone and the owner takes input again.
  EXPECT_EQ(ThreadWindowOfClass(L"TalvoDropProgress"), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(form_.Handle()));
}

TEST_F(DropProgressWindowTest, CancelStopsTheDropAndWritesNothingMore) {
  const auto first = Bmp("一.bmp");
  const auto second = Bmp("二.bmp");
  // BM_CLICK is sent, not posted, so the cancel is handled before the first progress report
  // returns.
  form_.OnDropProgress = [](DropProgress& progress) {
    ::SendMessageW(::GetDlgItem(progress.Window(), DropProgress::CancelId), BM_CLICK, 0, 0);
  };

  form_.DropFiles({Utf8FromPath(first), Utf8FromPath(second)});

  // The only box is the failure summary. No refusal appears, because both files are bitmaps.
  EXPECT_EQ(sink_.messages, (std::vector<Message>{kSomeFailed}));
  // Only the pictures: no output, no temporary file left behind.
  EXPECT_EQ(FileNamesIn(scratch_.Path()), (std::vector<std::string>{"一.bmp", "二.bmp"}));
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / PathFromUtf8("一.jpg")));
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / PathFromUtf8("二.jpg")));
  // A cancelled drop still re-enables the owner.
  EXPECT_TRUE(::IsWindowEnabled(form_.Handle()));
}

}  // namespace
}  // namespace talvo::test
