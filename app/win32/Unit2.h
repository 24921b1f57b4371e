#pragma once
// TSettingForm: the settings dialog with its live preview. It edits its own
// record; the caller copies the record back when the dialog ends with OK.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/SettingFormLogic.h"
#include "app/core/setting_common.h"
#include "app/win32/ModalDialog.h"
#include "app/win32/PaintedControl.h"
#include "app/win32/ProgramPictures.h"

namespace talvo::win32 {

class TSettingForm : public ModalDialog {
 public:
  // Control ids; Button1 and Button2 are the dialog manager's OK and Cancel.
  enum : int {
    GroupBox1 = 100,
    PreViewImage,
    PreviewLabel,
    Label1,
    Label2,
    Label3,
    Label4,
    Label5,
    Label6,
    Label7,
    Label8,
    Label9,
    Label10,
    Label11,
    BashoLabel,
    Button3,
    Button4,
    Button5,
    CheckBox1,
    TrackBar1,
    ComboBox1,
  };
  static constexpr int Button1 = IDOK;
  static constexpr int Button2 = IDCANCEL;
  static constexpr SIZE kClientSize{438, 299};

  TSettingForm();

  // The dialog's record, filled by the caller before the dialog is shown.
  KirrunSetting setting;

  // The choosers; they return nothing when the user cancels. Replaceable so
  // that the dialog can run without a person.
  std::function<std::optional<TColor>(TColor initial)> ChooseColor;
  std::function<std::optional<std::string>(const std::string& initialFace)> ChooseFontFace;

  void FormShow();
  void PreViewImageMouseUp(TMouseButton button, int x, int y);
  void PositionActive(bool top, bool left);
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void CheckBox1Click();
  void TrackBar1Change();
  void ComboBox1Change();

 protected:
  void OnCreate() override;
  bool OnCommand(int id, int code) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

 private:
  void CreateControls();
  void SetPreviewFace(const std::string& face);
  void RepaintPreview() const;
  void PaintPreviewLabel(HDC dc, const RECT& client) const;
  void PaintBackgroundSwatch(HDC dc, const RECT& client) const;
  RECT PictureRect() const;

  ScreenPicture sample_;
  FontHandle previewFont_;
  FontHandle sampleFont_;
  FontHandle swatchFont_;
  std::unique_ptr<PaintedControl> picture_;
  std::unique_ptr<PaintedControl> previewLabel_;
  std::unique_ptr<PaintedControl> wordSwatch_;
  std::unique_ptr<PaintedControl> backSwatch_;
};

}  // namespace talvo::win32
