/*
 * Builds and runs the settings dialog over its own copy of the settings record. OnCreate lays out
 * the buttons, slider and combo box from kTabStops and fits the labels in kLabels to their text.
 * It also adds four painted controls: the preview label over the sample picture, the picture
 * itself and the two colour swatches. FormShow then loads the record into the controls. Each
 * control's handler writes straight back into setting and repaints the previews, and the caller
 * keeps the record only on an OK result. ChooseColor and ChooseFontFace are std::function members,
 * so the choosers can be replaced.
 */
#include "app/win32/Unit2.h"

#include <commctrl.h>

#include "app/core/StampNotice.h"
#include "app/win32/CommonChoosers.h"
#include "app/win32/ResourceIds.h"
#include "app/win32/WindowFonts.h"
#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr int kPreviewPixelSize = 12;
constexpr int kSwatchCaptionPixelSize = 21;
constexpr int kThumbLength = 18;
// For a drop-down combo box, the height includes the opened list, so this is the list's room, not
// the closed box's height.
constexpr int kComboListHeight = 120;
// Places inside GroupBox1 are relative to it.
constexpr int kGroupLeft = 0;
constexpr int kGroupTop = 8;
// Example: the picture spans 8 to 289 across and 24 to 217 down, in dialog client pixels.
constexpr RECT kPictureBounds{kGroupLeft + 8, kGroupTop + 16, kGroupLeft + 8 + 281, kGroupTop + 16 + 193};
constexpr RECT kWordSwatchBounds{312, 24, 312 + 49, 24 + 17};
constexpr RECT kBackSwatchBounds{312, 88, 312 + 49, 88 + 17};

using F = TSettingForm;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
// In tab order first, then the labels.
constexpr ControlLayout kTabStops[] = {
    {L"BUTTON", "OK", F::Button1, kButton, 280, 272, 75, 25},
    {L"BUTTON", "キャンセル", F::Button2, kButton, 360, 272, 75, 25},
    {L"BUTTON", "プレビュー", F::GroupBox1, BS_GROUPBOX | WS_CLIPSIBLINGS, kGroupLeft, kGroupTop, 297, 217},
    {L"BUTTON", "設定", F::Button3, kButton, 368, 16, 57, 25},
    {L"BUTTON", "設定", F::Button4, kButton, 368, 88, 57, 25},
    {L"BUTTON", "設定", F::Button5, kButton, 368, 136, 57, 25},
    {L"BUTTON", "透明にする", F::CheckBox1, WS_TABSTOP | BS_AUTOCHECKBOX, 304, 64, 81, 17},
    {TRACKBAR_CLASSW, "", F::TrackBar1, WS_TABSTOP | TBS_HORZ | TBS_TOP | TBS_AUTOTICKS | TBS_FIXEDLENGTH, 0, 264, 273,
     33},
    {L"COMBOBOX", "", F::ComboBox1, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 320, 224, 105, kComboListHeight},
};
// The sizes here are only starting values: CreateControls fits each label to its text.
constexpr ControlLayout kLabels[] = {
    {L"STATIC", "文字色", F::Label2, 0, 304, 8, 40, 12},
    {L"STATIC", "文字背景色", F::Label3, 0, 304, 48, 60, 12},
    {L"STATIC", "文字フォント", F::Label5, 0, 304, 120, 60, 12},
    {L"STATIC", "さんぷるぅ", F::Label7, 0, 312, 144, 50, 12},
    {L"STATIC", "表示場所", F::Label4, 0, 304, 168, 50, 12},
    {L"STATIC", "右下", F::BashoLabel, 0, 344, 184, 30, 12},
    {L"STATIC", "保存形式", F::Label11, 0, 304, 208, 50, 12},
    {L"STATIC", "画像圧縮品質", F::Label8, 0, 0, 232, 80, 12},
    {L"STATIC", "低品質", F::Label9, 0, 0, 248, 40, 12},
    {L"STATIC", "高品質", F::Label10, 0, 240, 248, 40, 12},
};
// Each entry's index is the value stored in setting.format, so the order must stay as it is.
constexpr const char* kFormats[] = {"JPEG形式", "PNG形式"};
// The slider's range; its position is stored directly as setting.imagequality.
constexpr int kMinQuality = 1;
constexpr int kMaxQuality = 10;

// Only the low three bytes are kept, where COLORREF holds red, green and blue.
COLORREF ToColorRef(TColor color) { return static_cast<COLORREF>(color) & 0xFFFFFF; }

void FillColour(HDC dc, const RECT& area, COLORREF colour) {
  BrushHandle brush(::CreateSolidBrush(colour));
  ::FillRect(dc, &area, brush.Get());
}

// Any other message gives no button, and the click is ignored.
std::optional<TMouseButton> ToMouseButton(UINT message) {
  switch (message) {
    case WM_LBUTTONUP:
      return TMouseButton::mbLeft;
    case WM_RBUTTONUP:
      return TMouseButton::mbRight;
    case WM_MBUTTONUP:
      return TMouseButton::mbMiddle;
    default:
      return std::nullopt;
  }
}

// With two points, MapWindowPoints converts both corners of the screen rectangle into the parent's
// client coordinates.
RECT WindowRectIn(HWND window, HWND parent) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}
}  // namespace

TSettingForm::TSettingForm() : ModalDialog("Kirrun Image Tool 設定", kClientSize) {
  // Both choosers are owned by this dialog; an empty result leaves setting unchanged in the
  // handlers that call them.
  ChooseColor = [this](TColor initial) { return ChooseColorDialog(Handle(), initial); };
  ChooseFontFace = [this](const std::string& face) { return ChooseFontDialog(Handle(), face); };
}

void TSettingForm::OnCreate() {
  // The controls must exist before FormShow writes values into them.
  CreateControls();
  FormShow();
}

void TSettingForm::CreateControls() {
  for (const ControlLayout& layout : kTabStops) AddControl(layout);
  // Each label is fitted after creation, because the fit is measured in the font the control
  // already uses.
  for (const ControlLayout& layout : kLabels) FitToText(AddControl(layout));
  // One step per arrow or page key, a tick at every value from 1 to 10, and a fixed thumb length.
  HWND slider = Control(TrackBar1);
  ::SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(kMinQuality, kMaxQuality));
  ::SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
  ::SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
  ::SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
  ::SendMessageW(slider, TBM_SETTHUMBLENGTH, kThumbLength, 0);
  for (const char* format : kFormats) {
    ::SendMessageW(Control(ComboBox1), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(format).c_str()));
  }

  // Loaded before the painters that draw it are created.
  sample_ = LoadScreenPicture(TALVO_PICTURE_SAMPLE);
  swatchFont_ = MakePixelFont(kDialogFace, kSwatchCaptionPixelSize, true);
  // The label first, so that it lies above the picture.
  previewLabel_ = std::make_unique<PaintedControl>(
      Handle(), PreviewLabel,
      RECT{kPictureBounds.left, kPictureBounds.top, kPictureBounds.left + 122, kPictureBounds.top + 12},
      [this](HDC dc, const RECT& client) { PaintPreviewLabel(dc, client); }, true);
  ::SetWindowTextW(previewLabel_->Handle(), WideFromUtf8(kNoticeText).c_str());
  // picture_ takes the mouse; the label above it is click-through, so a click on the label reaches
  // the picture as well.
  picture_ = std::make_unique<PaintedControl>(Handle(), PreViewImage, kPictureBounds,
                                              [this](HDC dc, const RECT&) { DrawPicture(dc, sample_, 0, 0); });
  picture_->OnMouseUp = [this](UINT message, int x, int y) {
    if (const auto button = ToMouseButton(message)) PreViewImageMouseUp(*button, x, y);
  };
  wordSwatch_ = std::make_unique<PaintedControl>(Handle(), Label1, kWordSwatchBounds, [this](HDC dc, const RECT& r) {
    FillColour(dc, r, ToColorRef(setting.word_color));
  });
  // After this, the label is raised to the top and the group box sent to the bottom, so that the
  // box does not paint over the controls inside it.
  backSwatch_ = std::make_unique<PaintedControl>(Handle(), Label6, kBackSwatchBounds,
                                                 [this](HDC dc, const RECT& r) { PaintBackgroundSwatch(dc, r); });
  ::SetWindowPos(previewLabel_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(Control(GroupBox1), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Buttons act on any notification code, but the check box acts only on a click and the combo box
// only on a selection change.
bool TSettingForm::OnCommand(int id, int code) {
  switch (id) {
    case Button1:
      EndWith(kModalResultOk);
      return true;
    case Button2:
      EndWith(kModalResultCancel);
      return true;
    case Button3:
      Button3Click();
      return true;
    case Button4:
      Button4Click();
      return true;
    case Button5:
      Button5Click();
      return true;
    case CheckBox1:
      if (code == BN_CLICKED) CheckBox1Click();
      return true;
    case ComboBox1:
      if (code == CBN_SELCHANGE) ComboBox1Change();
      return true;
    default:
      return false;
  }
}

bool TSettingForm::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM lParam, INT_PTR* /*result*/) {
  // A trackbar reports to its parent through WM_HSCROLL, with its own handle in lParam; every
  // scroll code, dragging included, updates the quality.
  if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == Control(TrackBar1)) {
    TrackBar1Change();
    return true;
  }
  return false;
}

void TSettingForm::FormShow() {
  // Loading the controls must not write back into the record through their
  // change handlers before every control holds its value; setting them by
  // message raises no notification.
  const KirrunSetting loaded = setting;
  RepaintPreview();
  SetPreviewFace(loaded.font_name);
  ::SendMessageW(Control(CheckBox1), BM_SETCHECK, loaded.back_trans ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(Control(TrackBar1), TBM_SETPOS, TRUE, loaded.imagequality);
  ::SendMessageW(Control(ComboBox1), CB_SETCURSEL, static_cast<WPARAM>(loaded.format), 0);
  // Reads back the check state just set, which updates back_trans, the background swatch's caption
  // and Button4's enabled state.
  CheckBox1Click();
  // Runs after SetPreviewFace has sized the label, because the label's size decides where it sits
  // in its corner.
  PositionActive(setting.corner_top, setting.corner_left);
}

void TSettingForm::PreViewImageMouseUp(TMouseButton button, int x, int y) {
  // Only a click that ChooseCornerFromClick accepts moves the label; the sample's size, not the
  // control's, is what it judges against.
  if (ChooseCornerFromClick(setting, button, x, y, TSize{sample_.width, sample_.height})) {
    PositionActive(setting.corner_top, setting.corner_left);
  }
}

RECT TSettingForm::PictureRect() const { return WindowRectIn(picture_->Handle(), Handle()); }

void TSettingForm::PositionActive(bool top, bool left) {
  // Corner captions differ in length, so BashoLabel is refitted each time.
  SetText(BashoLabel, CornerCaption(top, left));
  FitToText(Control(BashoLabel));
  const RECT picture = PictureRect();
  const RECT label = WindowRectIn(previewLabel_->Handle(), Handle());
  const TRect pictureRect{picture.left, picture.top, picture.right, picture.bottom};
  const TPoint at =
      PreviewLabelPosition(pictureRect, TSize{label.right - label.left, label.bottom - label.top}, top, left);
  ::SetWindowPos(previewLabel_->Handle(), nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Repainted after the move because, when the background is transparent, a different part of the
  // picture now lies under it.
  previewLabel_->Repaint();
}

void TSettingForm::Button3Click() {
  if (const auto chosen = ChooseColor(setting.word_color)) {
    setting.word_color = *chosen;
    RepaintPreview();
  }
}

void TSettingForm::Button4Click() {
  if (const auto chosen = ChooseColor(setting.back_color)) {
    setting.back_color = *chosen;
    RepaintPreview();
    // The background colour can change the swatch's caption and fill, so the check-box handler
    // refreshes them.
    CheckBox1Click();
  }
}

void TSettingForm::Button5Click() {
  if (const auto face = ChooseFontFace(setting.font_name)) {
    SetPreviewFace(*face);
    // A new face changes the label's size, so the label is placed in its corner again.
    PositionActive(setting.corner_top, setting.corner_left);
  }
}

void TSettingForm::CheckBox1Click() {
  // An auto check box has already toggled itself when BN_CLICKED arrives, so this reads the new
  // state.
  setting.back_trans = ::SendMessageW(Control(CheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
  const BackgroundSwatch swatch = BackgroundSwatchFor(setting);
  ::SetWindowTextW(backSwatch_->Handle(), WideFromUtf8(swatch.caption).c_str());
  ::EnableWindow(Control(Button4), swatch.button_enabled);
  RepaintPreview();
}

void TSettingForm::TrackBar1Change() {
  // Always a value from 1 to 10, the range set in CreateControls.
  setting.imagequality = static_cast<std::int32_t>(::SendMessageW(Control(TrackBar1), TBM_GETPOS, 0, 0));
}

void TSettingForm::ComboBox1Change() {
  // The selection index is stored as the format, matching the order of kFormats.
  setting.format = static_cast<std::int32_t>(::SendMessageW(Control(ComboBox1), CB_GETCURSEL, 0, 0));
}

void TSettingForm::SetPreviewFace(const std::string& face) {
  setting.font_name = face;
  previewFont_ = MakePixelFont(face, kPreviewPixelSize, true);
  // The label is sized to the notice text in the new face at 12 pixels, the size it is painted at.
  const SIZE text = MeasureText(previewFont_.Get(), kNoticeText);
  ::SetWindowPos(previewLabel_->Handle(), nullptr, 0, 0, text.cx, text.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Label7 shows the face at the ordinary window font size and is refitted to it.
  sampleFont_ = MakePixelFont(face, kWindowFontPixels);
  ::SendMessageW(Control(Label7), WM_SETFONT, reinterpret_cast<WPARAM>(sampleFont_.Get()), TRUE);
  FitToText(Control(Label7));
  RepaintPreview();
}

void TSettingForm::RepaintPreview() const {
  for (const auto* control : {previewLabel_.get(), wordSwatch_.get(), backSwatch_.get()}) {
    // Skips any painted control that has not been created.
    if (control != nullptr) control->Repaint();
  }
}

void TSettingForm::PaintPreviewLabel(HDC dc, const RECT& client) const {
  if (setting.back_trans) {
    // The sample picture shows through behind the letters.
    const RECT picture = PictureRect();
    const RECT label = WindowRectIn(previewLabel_->Handle(), Handle());
    // Copies the part of the sample under the label, so the letters look drawn on the picture.
    // Example: a label at (100, 200) over a picture at (8, 24) draws from (92, 176) of the sample.
    DrawPicturePart(dc, sample_, 0, 0, label.left - picture.left, label.top - picture.top, client.right, client.bottom);
  } else {
    FillColour(dc, client, ToColorRef(setting.back_color));
  }
  // TRANSPARENT mode draws only the glyphs, leaving the background painted above.
  const SelectedObject font(dc, previewFont_.Get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ToColorRef(setting.word_color));
  const std::wstring text = WideFromUtf8(kNoticeText);
  ::TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
}

void TSettingForm::PaintBackgroundSwatch(HDC dc, const RECT& client) const {
  // The fill, caption and button state all come from BackgroundSwatchFor, so this painter and
  // CheckBox1Click agree.
  const BackgroundSwatch swatch = BackgroundSwatchFor(setting);
  if (swatch.button_face) {
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  } else {
    FillColour(dc, client, ToColorRef(swatch.color));
  }
  // Without a caption, the swatch shows only its colour.
  if (swatch.caption.empty()) return;
  const SelectedObject font(dc, swatchFont_.Get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  std::wstring caption = WideFromUtf8(swatch.caption);
  // DrawTextW takes a non-const rectangle, so it gets a copy of client.
  RECT area = client;
  ::DrawTextW(dc, caption.data(), static_cast<int>(caption.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace talvo::win32
