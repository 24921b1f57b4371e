#pragma once
// TSettingForm: the settings dialog with its live preview. It edits its own
// record; the caller copies the record back when the dialog ends with OK.
#include <QDialog>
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

  void FormShow();
  void PreViewImageMouseUp(TMouseButton button, int x, int y);
  void PositionActive(bool top, bool left);
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void CheckBox1Click();
  void TrackBar1Change();
  void ComboBox1Change();

  // The close box ends the dialog with the Cancel result.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPreviewFace(const std::string& face);
  void SetPreviewColors();
};

}  // namespace talvo
