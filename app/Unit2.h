#pragma once
// TSettingForm: the settings dialog with its live preview. It edits its own
// record; the caller copies the record back when the dialog ends with OK.
#include <QDialog>
#include <QFocusFrame>
#include <functional>
#include <optional>
#include <string>

#include "app/ModalResult.h"
#include "app/core/SettingFormLogic.h"
#include "app/core/setting_common.h"
#include "ui_Unit2.h"

namespace talvo {

class TSettingForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSettingForm(QWidget* owner);

  // The dialog's record, filled by the caller before the dialog is shown.
  KirrunSetting setting;

  // The choosers; they return nothing when the user cancels. Replaceable so
  // that the dialog can run without a person.
  std::function<std::optional<TColor>(TColor initial)> ChooseColor;
  std::function<std::optional<std::string>(const std::string& initialFace)> ChooseFontFace;

  Ui::TSettingForm ui;

  // Loads every control from the record, then shows the corner.
  void FormShow();
  // A click on the sample picture: the left button chooses the corner.
  void PreViewImageMouseUp(TMouseButton button, int x, int y);
  // An arrow key while the preview has the focus: moves the notice towards
  // that side; answers whether the key was one of the four arrows.
  bool GroupBox1KeyDown(int key);
  // Shows the corner in BashoLabel and moves the preview label into it.
  void PositionActive(bool top, bool left);
  // Chooses the text colour.
  void Button3Click();
  // Chooses the background colour.
  void Button4Click();
  // Chooses the font face.
  void Button5Click();
  // Turns the transparent background on or off, as the check box says.
  void CheckBox1Click();
  // Takes the slider's position as the quality.
  void TrackBar1Change();
  // Takes the chosen list item as the save format.
  void ComboBox1Change();

  // The close box ends the dialog with the Cancel result.
  void reject() override;

 protected:
  // Runs FormShow and puts the focus on OK.
  void showEvent(QShowEvent* event) override;
  // Mouse releases on the sample picture; keys and focus of the preview group.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPreviewFace(const std::string& face);
  void SetPreviewColors();

  // The ring round the sample picture while the preview has the focus.
  QFocusFrame* previewFocus_ = nullptr;
  // The font sample's left edge as designed.
  int fontSampleLeft_ = 0;
};

}  // namespace talvo
