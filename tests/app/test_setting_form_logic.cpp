// The settings dialog's rules without widgets.
#include <gtest/gtest.h>

#include "app/core/SettingFormLogic.h"

namespace talvo {
namespace {

// Integer halves give a middle column of 140 (281 / 2) and a middle row of 96 (193 / 2).
constexpr TSize kSample{281, 193};

struct ClickCase {
  TMouseButton button;
  int x;
  int y;
  bool counted;
  bool left;
  bool top;
};

TEST(SettingFormLogic, ClicksChooseTheCornerByTheMiddleColumnAndRow) {
  // Pixels 139 and 140 sit on either side of the middle column, and rows 95 and 96 on either side
  // of the middle row. Only a left click counts; the right and middle buttons leave both corner
  // flags at their false defaults.
  const ClickCase cases[] = {
      {TMouseButton::mbLeft, 0, 0, true, true, true},      {TMouseButton::mbLeft, 139, 95, true, true, true},
      {TMouseButton::mbLeft, 140, 95, true, false, true},  {TMouseButton::mbLeft, 139, 96, true, true, false},
      {TMouseButton::mbLeft, 140, 96, true, false, false}, {TMouseButton::mbLeft, 280, 192, true, false, false},
      {TMouseButton::mbRight, 0, 0, false, false, false},  {TMouseButton::mbMiddle, 0, 0, false, false, false},
  };
  for (const ClickCase& c : cases) {
    KirrunSetting setting;
    EXPECT_EQ(ChooseCornerFromClick(setting, c.button, c.x, c.y, kSample), c.counted) << c.x << "," << c.y;
    EXPECT_EQ(setting.corner_left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(setting.corner_top, c.top) << c.x << "," << c.y;
  }
}

TEST(SettingFormLogic, NonLeftButtonsKeepAnEarlierChoice) {
  KirrunSetting setting;
  setting.corner_left = true;
  setting.corner_top = true;
  const KirrunSetting before = setting;
  EXPECT_FALSE(ChooseCornerFromClick(setting, TMouseButton::mbRight, 200, 150, kSample));
  EXPECT_EQ(setting, before);
}

TEST(SettingFormLogic, CornerCaptions) {
  // The first argument picks 上 or 下 and the second picks 左 or 右.
  EXPECT_EQ(CornerCaption(true, true), "左上");
  EXPECT_EQ(CornerCaption(false, true), "左下");
  EXPECT_EQ(CornerCaption(true, false), "右上");
  EXPECT_EQ(CornerCaption(false, false), "右下");
}

TEST(SettingFormLogic, LabelSitsFivePixelsInsideTheChosenCorner) {
  const TRect picture{8, 16, 8 + 281, 16 + 193};
  const TSize label{122, 12};
  struct Case {
    bool top;
    bool left;
    TPoint at;
  };
  // For picture {8, 16, 289, 209}, left gives 8 + 5 = 13 and top gives 16 + 5 = 21. Right gives
  // 289 − 122 − 5 = 162 and bottom gives 209 − 12 − 5 = 192.
  const Case cases[] = {
      {true, true, {13, 21}},
      {false, true, {13, 16 + 193 - 12 - 5}},
      {true, false, {8 + 281 - 122 - 5, 21}},
      {false, false, {8 + 281 - 122 - 5, 16 + 193 - 12 - 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(PreviewLabelPosition(picture, label, c.top, c.left), c.at);
  // A label wider than the picture runs off its left edge on the right side.
  EXPECT_EQ(PreviewLabelPosition(picture, TSize{300, 12}, true, false).X, 8 + 281 - 300 - 5);
}

TEST(SettingFormLogic, SwatchFollowsTransparency) {
  KirrunSetting setting;
  setting.back_color = 0x123456;
  BackgroundSwatch opaque;
  opaque.color = 0x123456;
  // An opaque swatch equals a default BackgroundSwatch whose only change is the colour.
  EXPECT_EQ(BackgroundSwatchFor(setting), opaque);

  setting.back_trans = true;
  const BackgroundSwatch clear = BackgroundSwatchFor(setting);
  EXPECT_EQ(clear.caption, "透明");
  EXPECT_TRUE(clear.button_face);
  EXPECT_FALSE(clear.button_enabled);
  EXPECT_TRUE(clear.label_transparent);
  EXPECT_EQ(clear.color, 0x123456) << "the chosen colour is kept for when transparency is turned off";
}

}  // namespace
}  // namespace talvo
