// The main window under the offscreen platform: layout, menus and shortcuts,
// drops, and when the INI file is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Version.h"
#include "app/core/Messages.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ShownMessage;
using ::testing::ElementsAre;
using ::testing::Pair;

// Up to 20 seconds for DropFinished after a dropped event, since the conversions may finish after
// sendEvent returns.
constexpr int kDropWaitMs = 20000;

// Each test gets a fresh scratch folder, and the INI file lives in it, so tests do not see each
// other's settings.
class MainWindowTest : public ::testing::Test {
 protected:
  std::string IniPath() const { return (scratch / "talvo.ini").string(); }
  test::ScratchDir scratch;
};

TEST_F(MainWindowTest, LayoutMatchesTheDesign) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Talvo Image Tool"));
  EXPECT_EQ(form.centralWidget()->size(), QSize(194, 123));
  // Equal minimum and maximum sizes fix the window at its design size.
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window must not be resizable";
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.font().pixelSize(), 12);
  EXPECT_EQ(form.font().family(), QStringLiteral("MS UI Gothic"));
  EXPECT_TRUE(form.acceptDrops());
  EXPECT_EQ(form.ui.Image1->geometry(), QRect(0, 0, 195, 123));
  EXPECT_EQ(form.ui.Image1->pixmap().size(), QSize(195, 123));
  EXPECT_EQ(form.windowIcon().availableSizes().size(), 6) << "the icon in every drawn size";
  EXPECT_FALSE(form.ui.Image2->isVisible());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsShortcutsAndOrder) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  struct Item {
    QAction* action;
    const char* caption;
    const char* shortcut;
  };
  // The menu bar's and the context menu's commands come in pairs, and each pair shares its caption
  // and shortcut.
  const Item items[] = {
      {form.ui.Exit2, "終了(&X)", "Ctrl+Q"},
      {form.ui.S1, "プログラム設定(&S)...", "Ctrl+S"},
      {form.ui.About2, "バージョン情報(&A)...", "Ctrl+A"},
      {form.ui.Setting, "プログラム設定(&S)...", "Ctrl+S"},
      {form.ui.About1, "バージョン情報(&A)...", "Ctrl+A"},
      {form.ui.Exit1, "終了(&X)", "Ctrl+Q"},
  };
  for (const Item& item : items) {
    EXPECT_EQ(item.action->text(), QString::fromUtf8(item.caption)) << item.action->objectName().toStdString();
    // The expected shortcut is built from portable text such as "Ctrl+Q", so it matches on any
    // platform.
    EXPECT_EQ(item.action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)))
        << item.action->objectName().toStdString();
  }

  const QList<QAction*> bar = form.ui.MainMenu1->actions();
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(bar[0]->text(), QStringLiteral("ファイル(&F)"));
  EXPECT_EQ(bar[1]->text(), QStringLiteral("ツール(&T)"));
  EXPECT_EQ(bar[2]->text(), QStringLiteral("ヘルプ(&H)"));
  form.show();
  // Once shown, each top menu must have a non-empty place within the bar's width. An item moved to
  // an extension popup would fail this.
  for (QAction* menu : bar) {
    const QRect place = form.ui.MainMenu1->actionGeometry(menu);
    EXPECT_FALSE(place.isEmpty()) << "every menu shows in the bar, none in an overflow";
    EXPECT_LE(place.right(), form.ui.MainMenu1->width());
  }
  EXPECT_EQ(form.ui.File1->actions(), QList<QAction*>{form.ui.Exit2});
  EXPECT_EQ(form.ui.ool1->actions(), QList<QAction*>{form.ui.S1});
  EXPECT_EQ(form.ui.Help1->actions(), QList<QAction*>{form.ui.About2});

  // Three commands with a separator between each, in the order Setting, About, Exit.
  const QList<QAction*> popup = form.PopupMenu1->actions();
  ASSERT_EQ(popup.size(), 5);
  EXPECT_EQ(popup[0], form.ui.Setting);
  EXPECT_TRUE(popup[1]->isSeparator());
  EXPECT_EQ(popup[2], form.ui.About1);
  EXPECT_TRUE(popup[3]->isSeparator());
  EXPECT_EQ(popup[4], form.ui.Exit1);
  // With CustomContextMenu, Qt emits customContextMenuRequested instead of delivering a
  // context-menu event to the window.
  EXPECT_EQ(form.contextMenuPolicy(), Qt::CustomContextMenu);
}

// Every menu command, through its shortcut and through the context menu,
// opens its dialog modally over the main window; the dialog is gone after.
TEST_F(MainWindowTest, ShortcutsAndContextItemsOpenTheDialogs) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  // Placed away from the screen's corner, so the centring check compares two real positions.
  form.move(250, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  struct Case {
    std::function<void()> trigger;
    const char* dialogClass;
  };
  // The two shortcuts go through the keyboard, and the two context items are triggered directly.
  // Both paths must reach the same dialog classes.
  const Case cases[] = {
      {[&] { QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier); }, "talvo::TSettingForm"},
      {[&] { QTest::keyClick(&form, Qt::Key_A, Qt::ControlModifier); }, "talvo::TVersionDialog"},
      {[&] { form.ui.Setting->trigger(); }, "talvo::TSettingForm"},
      {[&] { form.ui.About1->trigger(); }, "talvo::TVersionDialog"},
  };
  for (const Case& c : cases) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form)) << "window shortcuts need the active window";
    std::string opened;
    QWidget* owner = nullptr;
    bool modal = false;
    QPoint centre;
    // Runs when the modal dialog appears. It records the dialog and closes it, which ends its
    // modal run so that trigger() returns.
    const test::WhenModalShown closer([&](QWidget* dialog) {
      opened = dialog->metaObject()->className();
      owner = dialog->parentWidget();
      modal = dialog->isModal();
      centre = dialog->frameGeometry().center();
      dialog->close();
    });
    c.trigger();
    EXPECT_EQ(opened, c.dialogClass);
    EXPECT_EQ(owner, &form);
    EXPECT_TRUE(modal);
    // A Manhattan distance of up to 2 allows one pixel of rounding on each axis.
    EXPECT_LE((centre - form.frameGeometry().center()).manhattanLength(), 2) << "centred over the main window";
    EXPECT_TRUE(form.findChildren<QDialog*>().isEmpty()) << "the dialog must be destroyed when it returns";
  }
}

TEST_F(MainWindowTest, WindowPositionFollowsTheIniFile) {
  struct Case {
    std::string ini;
    QPoint expected;
  };
  // No file gives (0, 0). A [window] section gives left and top. Position=0 under [basic] makes
  // the designed place win over the stored one.
  const Case cases[] = {
      {"", QPoint(0, 0)},
      {"[window]\r\ntop=40\r\nleft=30\r\n", QPoint(30, 40)},
      {"[basic]\r\nPosition=0\r\n[window]\r\ntop=40\r\nleft=30\r\n",
       QPoint(TForm1::kDesignedLeft, TForm1::kDesignedTop)},
  };
  for (const Case& c : cases) {
    // The previous case's file is removed, so each case starts from its own INI text alone.
    std::filesystem::remove(IniPath());
    // The INI text uses CRLF line ends, and an empty case writes no file at all.
    if (!c.ini.empty()) test::WriteWholeFile(IniPath(), std::vector<std::uint8_t>(c.ini.begin(), c.ini.end()));
    TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
    EXPECT_EQ(form.pos(), c.expected) << c.ini;
  }
}

TEST_F(MainWindowTest, VersionComesFromTheProgramFile) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  // The version is read from the program file passed in, and a missing program gives an empty
  // string.
  EXPECT_EQ(form.setting.version, TALVO_PROJECT_VERSION);
  TForm1 without((scratch / "no-such-program").string(), IniPath());
  EXPECT_EQ(without.setting.version, "");
}

TEST_F(MainWindowTest, ExitLeavesTheLoopWithoutWritingTheIniFile) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.setting.imagequality = 3;
  // The Ctrl+Q press is queued until exec runs the loop. Exit must then make exec return 0.
  QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  // The window is still visible after exec returns, so Exit quit the loop without closing it, and
  // nothing was written.
  EXPECT_TRUE(form.isVisible()) << "Exit must not go through closing the window";
  form.close();  // a later close still saves; the test only needs the window gone
}

TEST_F(MainWindowTest, ClosingWritesAllElevenKeys) {
  {
    // The inner scope destroys the window after close, before the file is read back.
    TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
    form.setting.back_color = 255;
    form.setting.word_color = 65280;
    form.setting.back_trans = true;
    form.setting.font_name = "IPAGothic";
    form.setting.corner_left = true;
    form.setting.imagequality = 4;
    form.setting.format = 1;
    form.move(21, 34);
    form.show();
    form.close();
  }
  // The keys are listed in the exact order written. corner_left true with corner_top false gives
  // [position] left=1 and top=0, and the moved place gives top=34 and left=21.
  EXPECT_THAT(test::IniEntries(IniPath()),
              ElementsAre(Pair("basic", "Position=1"), Pair("colors", "back_color=255"),
                          Pair("colors", "word_color=65280"), Pair("colors", "back_trans=1"), Pair("window", "top=34"),
                          Pair("window", "left=21"), Pair("font", "name=IPAGothic"), Pair("position", "top=0"),
                          Pair("position", "left=1"), Pair("save", "format=1"), Pair("save", "imagequality=4")));

  TForm1 reopened(TALVO_IMAGE_TOOL_PATH, IniPath());
  EXPECT_EQ(reopened.pos(), QPoint(21, 34));
  EXPECT_EQ(reopened.setting.font_name, "IPAGothic");
  EXPECT_EQ(reopened.setting.format, 1);
}

// Where the INI file cannot be written (its folder is a regular file here, so
// this holds for root too), closing still ends the window quietly.
TEST_F(MainWindowTest, ClosingWithAnUnwritableIniFileStillCloses) {
  // A regular file stands where the INI file's folder should be, so the write fails even for a
  // user allowed to write anywhere.
  test::WriteWholeFile(scratch / "not-a-folder", {'x'});
  const std::string unwritable = (scratch / "not-a-folder" / "talvo.ini").string();
  TForm1 form(TALVO_IMAGE_TOOL_PATH, unwritable);
  form.show();
  // close() still returns true, meaning the close was accepted despite the failed write.
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// A drag must be accepted at entry for Qt to deliver the drop; the paths then
// reach the pipeline in the drag's order.
TEST_F(MainWindowTest, DroppedFilesAreHandledInOrder) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  test::RecordingSink sink;
  form.SetMessageSink(&sink);
  form.show();

  test::WriteSolidBmp(scratch / "one.bmp", 40, 30, 0x00FF00);
  test::WriteWholeFile(scratch / "two.txt", {'h', 'i'});
  test::WriteSolidBmp(scratch / "three.bmp", 40, 30, 0x0000FF);

  // Two local bitmaps, a local text file and one remote URL, in that order.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString((scratch / "one.bmp").string())),
                QUrl::fromLocalFile(QString::fromStdString((scratch / "two.txt").string())),
                QUrl(QStringLiteral("https://example.invalid/remote.bmp")),
                QUrl::fromLocalFile(QString::fromStdString((scratch / "three.bmp").string()))});
  const QPoint at(50, 50);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  // Without acceptance at entry, Qt would never deliver the drop event.
  ASSERT_TRUE(enter.isAccepted());

  // The spy is made before the drop is sent, so an emission during sendEvent is not missed.
  QSignalSpy finished(&form, &TForm1::DropFinished);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_TRUE(finished.wait(kDropWaitMs));

  EXPECT_THAT(sink.shown,
              ElementsAre(ShownMessage{kNotBitmapText, kErrorCaption}, ShownMessage{kSomeFailedText, kReportCaption}));
  // Each message's file: two.txt for the refusal, empty for the summary. The remote URL produces
  // no message at all.
  EXPECT_THAT(sink.files, ElementsAre((scratch / "two.txt").string(), ""));
  EXPECT_TRUE(form.had_error());
  for (const char* name : {"one.jpg", "three.jpg"}) {
    const auto bytes = test::ReadWholeFile(scratch / name);
    ASSERT_GE(bytes.size(), 2u) << name;
    // 0xFF 0xD8 is the JPEG start-of-image marker, so both bitmaps became JPEG files.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "two.jpg"));
}

// The window's own boxes: caption and text exactly as fixed, the file named
// beneath as the informative text (plain, whatever its name); the summary
// names no file.
TEST_F(MainWindowTest, ErrorBoxesNameTheFileBeneathTheirText) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  form.show();
  // A name containing "<b>" would lose its tag if the box read it as rich text, so it tests the
  // plain-text format.
  const std::filesystem::path refused = scratch / "<b>SHOT.BMP";
  const std::filesystem::path broken = scratch / "写真 1.bmp";
  test::WriteWholeFile(refused, {'x'});
  test::WriteWholeFile(broken, {'x'});

  struct Box {
    QString caption;
    QString text;
    QString informative;
    Qt::TextFormat format;
    QMessageBox::Icon icon;
  };
  std::vector<Box> boxes;
  QTimer user;
  // Every 10 ms, whatever message box is the active modal widget is recorded and accepted, letting
  // DropFiles continue to the next file.
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // Qt's informative label is found by its object name, and its text format is read from it.
    const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    boxes.push_back({box->windowTitle(), box->text(), box->informativeText(),
                     informative != nullptr ? informative->textFormat() : Qt::AutoText, box->icon()});
    box->accept();
  });
  user.start();
  form.DropFiles({refused.string(), broken.string()});
  user.stop();

  ASSERT_EQ(boxes.size(), 3u);
  struct Expected {
    QString caption;
    QString text;
    QString informative;
  };
  const Expected expected[] = {
      {QStringLiteral("エラー"), QString::fromUtf8(kNotBitmapText), QString::fromStdString(refused.string())},
      {QStringLiteral("エラー"), QString::fromUtf8(kLoadFailedText), QString::fromStdString(broken.string())},
      {QStringLiteral("報告"), QString::fromUtf8(kSomeFailedText), QString()},
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes[i].caption, expected[i].caption);
    EXPECT_EQ(boxes[i].text, expected[i].text);
    EXPECT_EQ(boxes[i].informative, expected[i].informative);
    EXPECT_EQ(boxes[i].icon, QMessageBox::NoIcon);
  }
  // Only the first box's format is checked, because its file name carries the markup.
  EXPECT_EQ(boxes[0].format, Qt::PlainText) << "a file name is never read as markup";
}

TEST_F(MainWindowTest, DragsWithoutLocalFilesAreRefused) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  QMimeData remote;
  // A URL that is not a local file, and plain text that merely looks like a path, are both refused
  // at entry.
  remote.setUrls({QUrl(QStringLiteral("https://example.invalid/a.bmp"))});
  QMimeData text;
  text.setText(QStringLiteral("/tmp/a.bmp"));
  for (QMimeData* data : {&remote, &text}) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_FALSE(enter.isAccepted());
  }
}

// The live record reaches the next drop: a setting taken with OK changes the
// output format.
TEST_F(MainWindowTest, SettingsTakenWithOkApplyToTheNextDrop) {
  TForm1 form(TALVO_IMAGE_TOOL_PATH, IniPath());
  test::RecordingSink sink;
  form.SetMessageSink(&sink);
  // Picks the second format entry, PNG, and presses Button1, which is OK.
  const test::WhenModalShown choosePng([](QWidget* modal) {
    auto* dialog = qobject_cast<TSettingForm*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->ui.ComboBox1->setCurrentIndex(1);
    dialog->ui.Button1->click();
  });
  form.SettingClick();
  ASSERT_TRUE(choosePng.Ran());
  ASSERT_EQ(form.setting.format, 1);

  test::WriteSolidBmp(scratch / "shot.bmp", 30, 20, 0x808080);
  form.DropFiles({(scratch / "shot.bmp").string()});
  EXPECT_THAT(sink.shown, ElementsAre(ShownMessage{kAllDoneText, kReportCaption}));
  // The output extension follows the chosen format, and no JPEG is made alongside.
  EXPECT_TRUE(std::filesystem::exists(scratch / "shot.png"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "shot.jpg"));
}

}  // namespace
}  // namespace talvo
