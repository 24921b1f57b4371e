// The settings dialog under the offscreen platform: the preview follows every
// control, and the record reaches the main window only through OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusFrame>
#include <QListWidget>
#include <QTest>
#include <QTranslator>

#include "app/FontChooser.h"
#include "app/ModalResult.h"
#include "app/QtConversions.h"
#include "app/QtTranslations.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// A background colour distinct from the defaults, so a restored or loaded value is visible.
constexpr TColor kChosenBack = 0x123456;

class SettingFormTest : public ::testing::Test {
 protected:
  // Shows a dialog on a copy of record and returns it ready for input.
  std::unique_ptr<TSettingForm> Open(const KirrunSetting& record) {
    // With a null parent the dialog is its own top-level window.
    auto form = std::make_unique<TSettingForm>(nullptr);
    // The record is set before show because showing loads every control from it.
    form->setting = record;
    form->show();
    return form;
  }
  // The preview label and the sample picture are compared edge to edge, to measure the 5-pixel
  // margin from the chosen corner.
  static QRect Preview(const TSettingForm& form) { return form.ui.PreviewLabel->geometry(); }
  static QRect Picture(const TSettingForm& form) { return form.ui.PreViewImage->geometry(); }
};

TEST_F(SettingFormTest, LayoutMatchesTheDesign) {
  const auto form = Open(KirrunSetting{});
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Kirrun Image Tool 設定"));
  EXPECT_EQ(form->size(), QSize(438, 299));
  // Equal minimum and maximum sizes make the dialog fixed-size.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_EQ(form->ui.PreViewImage->geometry(), QRect(8, 16, 281, 193));
  EXPECT_EQ(form->ui.PreViewImage->pixmap().size(), QSize(281, 193));
  EXPECT_EQ(form->ui.TrackBar1->minimum(), 1);
  EXPECT_EQ(form->ui.TrackBar1->maximum(), 10);
  EXPECT_EQ(form->ui.ComboBox1->itemText(0), QStringLiteral("JPEG形式"));
  EXPECT_EQ(form->ui.ComboBox1->itemText(1), QStringLiteral("PNG形式"));
  EXPECT_EQ(form->ui.Button2->text(), QStringLiteral("キャンセル"));

  // Tab order: OK, Cancel, the preview group, the three buttons, the check
  // box, the slider, the format list.
  std::vector<QWidget*> order;
  // Follows nextInFocusChain from OK until it returns to OK, keeping only widgets that take focus
  // by Tab.
  QWidget* next = form->ui.Button1;
  do {
    if (next->focusPolicy() & Qt::TabFocus) order.push_back(next);
    next = next->nextInFocusChain();
  } while (next != form->ui.Button1);
  const std::vector<QWidget*> expected = {form->ui.Button1,   form->ui.Button2,   form->ui.GroupBox1,
                                          form->ui.Button3,   form->ui.Button4,   form->ui.Button5,
                                          form->ui.CheckBox1, form->ui.TrackBar1, form->ui.ComboBox1};
  EXPECT_EQ(order, expected);
}

TEST_F(SettingFormTest, ShowingLoadsEveryControlFromTheRecord) {
  KirrunSetting record;
  record.word_color = 0x0000FF;
  record.back_color = kChosenBack;
  record.back_trans = true;
  record.imagequality = 3;
  record.format = 1;
  record.corner_top = true;
  const auto form = Open(record);
  // The text colour shows in two places: as Label1's background and as the preview label's text.
  EXPECT_EQ(form->ui.Label1->palette().color(QPalette::Window), ToQColor(0x0000FF));
  EXPECT_EQ(form->ui.PreviewLabel->palette().color(QPalette::WindowText), ToQColor(0x0000FF));
  EXPECT_EQ(form->ui.PreviewLabel->palette().color(QPalette::Window), ToQColor(kChosenBack));
  EXPECT_TRUE(form->ui.CheckBox1->isChecked());
  EXPECT_EQ(form->ui.TrackBar1->value(), 3);
  EXPECT_EQ(form->ui.ComboBox1->currentIndex(), 1);
  // corner_top true with corner_left at its default false gives 右上. A default record shows 右下, as
  // the corner test starts from.
  EXPECT_EQ(form->ui.BashoLabel->text(), QStringLiteral("右上"));
  EXPECT_EQ(form->ui.PreviewLabel->font().family(), QStringLiteral("MS UI Gothic"));
  EXPECT_TRUE(form->ui.PreviewLabel->font().bold());
  EXPECT_EQ(form->ui.PreviewLabel->font().pixelSize(), 12);
  // Showing must leave the record equal to what was assigned, field by field.
  EXPECT_EQ(form->setting, record) << "showing alone must not change the record";
}

// Mouse releases on the sample picture: the left button picks the corner by
// the middle column 140 and row 96; other buttons change nothing.
TEST_F(SettingFormTest, ClicksOnTheSamplePictureChooseTheCorner) {
  struct Case {
    Qt::MouseButton button;
    QPoint at;
    const char* basho;
  };
  // The split is at column 140 and row 96: x below 140 is left, y below 96 is top. So (139, 95)
  // gives 左上 and (140, 96) gives 右下. The right and middle releases keep the 右上 left by the fourth
  // case.
  const Case cases[] = {
      {Qt::LeftButton, {139, 95}, "左上"}, {Qt::LeftButton, {140, 96}, "右下"}, {Qt::LeftButton, {139, 96}, "左下"},
      {Qt::LeftButton, {140, 95}, "右上"}, {Qt::RightButton, {10, 10}, "右上"}, {Qt::MiddleButton, {10, 180}, "右上"},
  };
  const auto form = Open(KirrunSetting{});
  EXPECT_EQ(form->ui.BashoLabel->text(), QStringLiteral("右下"));
  for (const Case& c : cases) {
    // The corner is chosen on release, not on press.
    QTest::mouseRelease(form->ui.PreViewImage, c.button, Qt::NoModifier, c.at);
    EXPECT_EQ(form->ui.BashoLabel->text(), QString::fromUtf8(c.basho)) << c.at.x() << "," << c.at.y();
    const bool left = QString::fromUtf8(c.basho).startsWith(QStringLiteral("左"));
    const bool top = QString::fromUtf8(c.basho).endsWith(QStringLiteral("上"));
    EXPECT_EQ(form->setting.corner_left, left);
    EXPECT_EQ(form->setting.corner_top, top);
    const QRect label = Preview(*form);
    const QRect picture = Picture(*form);
    // The label sits 5 pixels in from the picture's edges on the chosen corner's two sides.
    EXPECT_EQ(left ? label.left() - picture.left() : picture.right() - label.right(), 5);
    EXPECT_EQ(top ? label.top() - picture.top() : picture.bottom() - label.bottom(), 5);
  }
}

// A face of another width keeps the label's right margin at 5 pixels.
TEST_F(SettingFormTest, AnotherFaceKeepsTheRightMargin) {
  const auto form = Open(KirrunSetting{});
  const int before = Preview(*form).width();
  // The chooser is replaced by a function returning the chosen face, or nothing for a cancel.
  form->ChooseFontFace = [](const std::string&) { return std::optional<std::string>("DejaVu Sans Mono"); };
  form->ui.Button5->click();
  // Guards the check: if both faces had the same width, the margin would hold trivially.
  ASSERT_NE(Preview(*form).width(), before) << "the faces must differ in width for this check";
  EXPECT_EQ(Picture(*form).right() - Preview(*form).right(), 5);
  EXPECT_EQ(form->setting.font_name, "DejaVu Sans Mono");
  EXPECT_EQ(form->ui.Label7->font().family(), QStringLiteral("DejaVu Sans Mono"));
  // Only the face is taken, so the preview keeps its 12-pixel size.
  EXPECT_EQ(form->ui.PreviewLabel->font().pixelSize(), 12) << "only the face is taken";

  form->ChooseFontFace = [](const std::string&) { return std::optional<std::string>(); };
  form->ui.Button5->click();
  EXPECT_EQ(form->setting.font_name, "DejaVu Sans Mono") << "a cancelled chooser changes nothing";
}

TEST_F(SettingFormTest, TransparencyTogglesAndRestoresTheChosenColour) {
  KirrunSetting record;
  record.back_color = kChosenBack;
  const auto form = Open(record);
  QLabel* swatch = form->ui.Label6;

  // Checking transparency shows 透明 in the swatch with the dialog's button colour, disables the
  // background button and stops the preview filling its background.
  form->ui.CheckBox1->click();
  EXPECT_TRUE(form->setting.back_trans);
  EXPECT_EQ(swatch->text(), QStringLiteral("透明"));
  EXPECT_EQ(swatch->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  EXPECT_FALSE(form->ui.Button4->isEnabled());
  EXPECT_FALSE(form->ui.PreviewLabel->autoFillBackground());

  // Unchecking shows the chosen colour again, because back_color was never overwritten while
  // transparent.
  form->ui.CheckBox1->click();
  EXPECT_FALSE(form->setting.back_trans);
  EXPECT_EQ(swatch->text(), QString());
  EXPECT_EQ(swatch->palette().color(QPalette::Window), ToQColor(kChosenBack));
  EXPECT_TRUE(form->ui.Button4->isEnabled());
  EXPECT_TRUE(form->ui.PreviewLabel->autoFillBackground());
  EXPECT_EQ(form->setting.back_color, kChosenBack);
}

TEST_F(SettingFormTest, ColourButtonsOpenOnTheCurrentColourAndTakeTheChoice) {
  const auto form = Open(KirrunSetting{});
  std::vector<TColor> offered;
  // Records the colour each chooser opens on and returns 0x00AA00 plus the call count: 0x00AA01
  // for the text, then 0x00AA02 for the background.
  form->ChooseColor = [&](TColor initial) {
    offered.push_back(initial);
    return std::optional<TColor>(0x00AA00 + static_cast<TColor>(offered.size()));
  };
  form->ui.Button3->click();
  form->ui.Button4->click();
  // A default record opens the text chooser on black and the background chooser on white.
  EXPECT_EQ(offered, (std::vector<TColor>{clBlack, clWhite}));
  EXPECT_EQ(form->setting.word_color, 0x00AA01);
  EXPECT_EQ(form->setting.back_color, 0x00AA02);
  EXPECT_EQ(form->ui.Label1->palette().color(QPalette::Window), ToQColor(0x00AA01));
  EXPECT_EQ(form->ui.PreviewLabel->palette().color(QPalette::WindowText), ToQColor(0x00AA01));
  EXPECT_EQ(form->ui.Label6->palette().color(QPalette::Window), ToQColor(0x00AA02));
  EXPECT_EQ(form->ui.PreviewLabel->palette().color(QPalette::Window), ToQColor(0x00AA02));

  form->ChooseColor = [](TColor) { return std::optional<TColor>(); };
  form->ui.Button3->click();
  EXPECT_EQ(form->setting.word_color, 0x00AA01) << "a cancelled chooser changes nothing";
}

TEST_F(SettingFormTest, FontChooserOffersOnlySizeNine) {
  FontChooser chooser(QStringLiteral("DejaVu Sans"), nullptr);
  // Only size 9 is offered, matching the fixed 12-pixel preview at 96 dots per inch.
  ASSERT_EQ(chooser.SizeList()->count(), 1);
  EXPECT_EQ(chooser.SizeList()->item(0)->text(), QStringLiteral("9"));
  EXPECT_EQ(chooser.SelectedFace(), QStringLiteral("DejaVu Sans"));
  EXPECT_GT(chooser.StyleList()->count(), 1) << "styles are offered, but only the face is returned";
}

// Runs the chooser as the settings dialog does; act plays the user before OK
// (or Cancel when cancel is set).
std::optional<std::string> ChooseFace(const std::string& initialFace, const std::function<void(FontChooser&)>& act,
                                      bool cancel = false) {
  // Plays the user once the chooser is modal, then clicks OK, or Cancel when cancel is set.
  test::WhenModalShown user([&](QWidget* modal) {
    auto* chooser = qobject_cast<FontChooser*>(modal);
    ASSERT_NE(chooser, nullptr);
    act(*chooser);
    auto* buttons = chooser->findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok), Qt::LeftButton);
  });
  // Choose returns the face, or nothing when cancelled.
  const auto face = FontChooser::Choose(initialFace, nullptr);
  EXPECT_TRUE(user.Ran());
  return face;
}

// Scrolls first so the item's rectangle is in view, then clicks its centre as a user would.
void ClickFace(FontChooser& chooser, const QString& face) {
  const auto items = chooser.FaceList()->findItems(face, Qt::MatchExactly);
  ASSERT_FALSE(items.isEmpty()) << face.toStdString();
  QListWidget* list = chooser.FaceList();
  list->scrollToItem(items.first());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.first()).center());
}

TEST_F(SettingFormTest, FontChooserGivesBackTheNameItOpenedWithUnlessTheUserChoseAFace) {
  const auto nothing = [](FontChooser&) {};
  // MatchFixedString ignores case, so this tells whether the face is in the list under any casing.
  const auto listed = [](const char* face) {
    FontChooser chooser(QString::fromUtf8(face), nullptr);
    return !chooser.FaceList()->findItems(QString::fromUtf8(face), Qt::MatchFixedString).isEmpty();
  };
  // The alias opens on the face it stands for, under another name.
  ASSERT_FALSE(listed("MS UI Gothic"));
  ASSERT_TRUE(listed("DejaVu Sans"));

  // Without a click, the name given comes back exactly, even when unknown or differently cased.
  EXPECT_EQ(ChooseFace("MS UI Gothic", nothing), "MS UI Gothic");
  EXPECT_EQ(ChooseFace("No Such Face 7", nothing), "No Such Face 7");
  EXPECT_EQ(ChooseFace("dejavu sans", nothing), "dejavu sans") << "the name is kept as written";
  EXPECT_EQ(ChooseFace("MS UI Gothic", [](FontChooser& c) { ClickFace(c, QStringLiteral("DejaVu Sans")); }),
            "DejaVu Sans");
  // Cancel gives nothing, even after a face was clicked.
  EXPECT_EQ(ChooseFace(
                "MS UI Gothic", [](FontChooser& c) { ClickFace(c, QStringLiteral("DejaVu Sans")); }, true),
            std::nullopt);

  // Clicking the face that was highlighted from the start is a choice too.
  QString first;
  // "No Such Face 7" is not listed, so some other face starts highlighted. Clicking it returns
  // that face instead of the name given.
  const auto clicked = ChooseFace("No Such Face 7", [&](FontChooser& c) {
    first = c.SelectedFace();
    ClickFace(c, first);
  });
  EXPECT_EQ(clicked, first.toStdString());
  // So is moving through the list with the keyboard.
  QString below;
  // Moving down with the keyboard counts as a choice, and returns the face below DejaVu Sans.
  const auto moved = ChooseFace("DejaVu Sans", [&](FontChooser& c) {
    c.FaceList()->setFocus();
    QTest::keyClick(c.FaceList(), Qt::Key_Down);
    below = c.SelectedFace();
  });
  EXPECT_EQ(moved, below.toStdString());
  EXPECT_NE(below, QStringLiteral("DejaVu Sans"));
}

TEST_F(SettingFormTest, QtsOwnDialogsSpeakJapanese) {
  // The untranslated text is taken first, so the test can show the translation both appear and go
  // away.
  const QString english = QCoreApplication::translate("QColorDialog", "&Basic colors");
  {
    QTranslator translator;
    ASSERT_TRUE(InstallQtTranslations(translator));
    const QString japanese = QCoreApplication::translate("QColorDialog", "&Basic colors");
    EXPECT_NE(japanese, english);
    EXPECT_TRUE(japanese.contains(QStringLiteral("カラー"))) << japanese.toStdString();
  }
  // Destroying the QTranslator removes it from the application, so the English text returns.
  EXPECT_EQ(QCoreApplication::translate("QColorDialog", "&Basic colors"), english);
}

// Changes every control, then leaves by Cancel, the close box or OK through
// the main window's command.
TEST_F(SettingFormTest, OnlyOkCopiesTheRecordBack) {
  test::ScratchDir scratch;
  TForm1 main(TALVO_IMAGE_TOOL_PATH, (scratch / "t.ini").string());
  const KirrunSetting before = main.setting;

  // Stubs both choosers, then changes every control. The release at (3, 3) picks the top-left
  // corner.
  const auto changeEverything = [](TSettingForm* dialog) {
    dialog->ChooseColor = [](TColor) { return std::optional<TColor>(0x4080C0); };
    dialog->ChooseFontFace = [](const std::string&) { return std::optional<std::string>("IPAPGothic"); };
    dialog->ui.Button3->click();
    dialog->ui.Button4->click();
    dialog->ui.Button5->click();
    dialog->ui.CheckBox1->click();
    dialog->ui.TrackBar1->setValue(2);
    dialog->ui.ComboBox1->setCurrentIndex(1);
    QTest::mouseRelease(dialog->ui.PreViewImage, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  };
  // The two ways of leaving without OK: the Cancel button and the close box.
  const std::function<void(TSettingForm*)> leaveBy[] = {
      [](TSettingForm* dialog) { dialog->ui.Button2->click(); },
      [](TSettingForm* dialog) { dialog->close(); },
  };
  for (const auto& leave : leaveBy) {
    const test::WhenModalShown cancel([&](QWidget* modal) {
      auto* dialog = qobject_cast<TSettingForm*>(modal);
      ASSERT_NE(dialog, nullptr);
      changeEverything(dialog);
      leave(dialog);
    });
    main.SettingClick();
    ASSERT_TRUE(cancel.Ran());
    // The dialog works on its own copy, so the main window's record is unchanged after either way
    // out.
    EXPECT_EQ(main.setting, before);
  }

  const test::WhenModalShown ok([&](QWidget* modal) {
    auto* dialog = qobject_cast<TSettingForm*>(modal);
    ASSERT_NE(dialog, nullptr);
    changeEverything(dialog);
    dialog->ui.Button1->click();
  });
  main.SettingClick();
  ASSERT_TRUE(ok.Ran());
  // Both colours become 0x4080C0 because one stub serves both buttons. Clicking the check box
  // turns back_trans from false to true.
  KirrunSetting expected = before;
  expected.word_color = 0x4080C0;
  expected.back_color = 0x4080C0;
  expected.font_name = "IPAPGothic";
  expected.back_trans = true;
  expected.imagequality = 2;
  expected.format = 1;
  expected.corner_left = true;
  expected.corner_top = true;
  EXPECT_EQ(main.setting, expected);
}

// The keyboard alone: focus starts on OK, the default button; Enter presses
// the focused button, or OK from any other control.
TEST_F(SettingFormTest, EnterPressesTheFocusedButtonOrOk) {
  struct Case {
    const char* focus;
    int result;  // -1: the dialog stays open
    int colourChoosers;
  };
  const Case cases[] = {
      {"Button1", kModalResultOk, 0},
      {"Button2", kModalResultCancel, 0},
      {"TrackBar1", kModalResultOk, 0},
      {"ComboBox1", kModalResultOk, 0},
      {"Button3", -1, 1},
      {"Button4", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
      // A fresh dialog for each focus and key, so no earlier press leaves state behind.
      TSettingForm form(nullptr);
      form.setting = KirrunSetting{};
      int choosers = 0;
      // A counting chooser that cancels, so Enter on a colour button can be seen running it.
      form.ChooseColor = [&choosers](TColor) -> std::optional<TColor> {
        ++choosers;
        return std::nullopt;
      };
      QString startedOn;
      bool okIsDefault = false;
      const test::WhenModalShown press([&](QWidget*) {
        // The dialog's own focus, whether or not its window is active yet.
        startedOn = form.focusWidget() != nullptr ? form.focusWidget()->objectName() : QString();
        okIsDefault = form.ui.Button1->isDefault();
        auto* target = form.findChild<QWidget*>(QString::fromLatin1(c.focus));
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, enter);
        // If Enter left the dialog open, done(-1) ends the modal run so exec returns -1.
        if (form.isVisible()) form.done(-1);
      });
      EXPECT_EQ(form.exec(), c.result);
      EXPECT_EQ(startedOn, QStringLiteral("Button1"));
      EXPECT_TRUE(okIsDefault);
      // Enter on a colour button presses that button once and leaves the dialog open.
      EXPECT_EQ(choosers, c.colourChoosers);
    }
  }
}

// With the preview focused (it is reached by Tab), the arrow keys move the
// notice towards their side; elsewhere they do not touch the corner.
TEST_F(SettingFormTest, ArrowKeysMoveTheCornerWhileThePreviewHasTheFocus) {
  const auto form = Open(KirrunSetting{});
  // Keyboard focus and QFocusFrame need the active window.
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(QApplication::focusWidget(), form->ui.Button1);
  // Two Tabs go from OK through Cancel to the preview group, following the tested tab order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form->ui.GroupBox1);
  const auto* ring = form->findChild<QFocusFrame*>();
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->isVisible()) << "the focus shows round the picture";

  struct Case {
    Qt::Key key;
    const char* basho;
  };
  // Starting from 右下, each arrow changes only its own side: Left gives 左下, Up gives 左上, Right
  // gives 右上, Down gives 右下, then Up and Left reach 左上.
  const Case cases[] = {{Qt::Key_Left, "左下"}, {Qt::Key_Up, "左上"}, {Qt::Key_Right, "右上"},
                        {Qt::Key_Down, "右下"}, {Qt::Key_Up, "右上"}, {Qt::Key_Left, "左上"}};
  for (const Case& c : cases) {
    QTest::keyClick(form->ui.GroupBox1, c.key);
    EXPECT_EQ(form->ui.BashoLabel->text(), QString::fromUtf8(c.basho));
    const bool left = QString::fromUtf8(c.basho).startsWith(QStringLiteral("左"));
    const bool top = QString::fromUtf8(c.basho).endsWith(QStringLiteral("上"));
    EXPECT_EQ(form->setting.corner_left, left);
    EXPECT_EQ(form->setting.corner_top, top);
    EXPECT_EQ(left ? Preview(*form).left() - Picture(*form).left() : Picture(*form).right() - Preview(*form).right(),
              5);
    EXPECT_EQ(top ? Preview(*form).top() - Picture(*form).top() : Picture(*form).bottom() - Preview(*form).bottom(), 5);
  }

  // Tab leaves the preview for Button3, and the focus frame hides.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form->ui.Button3);
  EXPECT_FALSE(ring->isVisible());
  // An arrow on Button3 keeps the 左上 set by the last case.
  QTest::keyClick(form->ui.Button3, Qt::Key_Right);
  EXPECT_EQ(form->ui.BashoLabel->text(), QStringLiteral("左上")) << "arrows elsewhere leave the corner";
}

// The font sample, in whatever face, stays beside its button and under its
// heading, at the screen's scale 1 and 2.
TEST_F(SettingFormTest, FontSampleFitsBesideItsButton) {
  // In the scaled run, this confirms the screen really is at scale 2.
  if (test::InScaledRun()) {
    EXPECT_EQ(qApp->devicePixelRatio(), 2.0);
  }
  for (const char* face : {"DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono", "IPAGothic", "IPAPGothic", "MS UI Gothic",
                           "ＭＳ Ｐゴシック"}) {
    SCOPED_TRACE(face);
    KirrunSetting record;
    record.font_name = face;
    const auto form = Open(record);
    const QLabel& sample = *form->ui.Label7;
    EXPECT_EQ(sample.text(), QStringLiteral("さんぷるぅ"));
    EXPECT_EQ(sample.font().family(), QString::fromUtf8(face));
    EXPECT_EQ(sample.font().pixelSize(), 12) << "size 9 at 96 dots per inch";
    // The sample ends before the font button starts and begins no further left than its heading,
    // Label5.
    EXPECT_LT(sample.geometry().right(), form->ui.Button5->geometry().left());
    EXPECT_GE(sample.x(), form->ui.Label5->x());
    EXPECT_GE(sample.width(), QFontMetrics(sample.font()).horizontalAdvance(sample.text())) << "no letter cut off";
  }
  // Only the unscaled run starts the rerun at scale 2, so the scaled run does not start another.
  if (!test::InScaledRun()) {
    test::ExpectPassesScaled(2);
  }
}

TEST_F(SettingFormTest, ButtonsEndWithTheirResults) {
  struct Case {
    std::function<void(TSettingForm&)> leave;
    int result;
  };
  const Case cases[] = {
      {[](TSettingForm& f) { f.ui.Button1->click(); }, kModalResultOk},
      {[](TSettingForm& f) { f.ui.Button2->click(); }, kModalResultCancel},
      {[](TSettingForm& f) { f.close(); }, kModalResultCancel},
  };
  for (const Case& c : cases) {
    TSettingForm form(nullptr);
    // The button is pressed once the dialog is modal, so exec returns that button's result.
    const test::WhenModalShown leave([&](QWidget*) { c.leave(form); });
    EXPECT_EQ(form.exec(), c.result);
  }
}

}  // namespace
}  // namespace talvo
