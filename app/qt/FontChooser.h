#pragma once
// The font chooser of the settings dialog: faces of the ordinary character
// sets (no symbol or private faces), the effects group, and size 9 only.
// Only the chosen face name leaves the dialog; confirming without choosing
// gives back the face name the chooser was opened with, as it was written.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <optional>
#include <string>

namespace talvo {

class FontChooser : public QDialog {
  Q_OBJECT

 public:
  // The only size offered, in points.
  static constexpr int kOnlySize = 9;

  FontChooser(const QString& initialFace, QWidget* owner);

  // The face highlighted in the list.
  QString SelectedFace() const;
  QListWidget* FaceList() const { return faces_; }
  QListWidget* StyleList() const { return styles_; }
  QListWidget* SizeList() const { return sizes_; }

  // Runs the chooser modally: the face the user chose in the list, initialFace
  // itself when confirmed without a choice, or nothing when cancelled.
  static std::optional<std::string> Choose(const std::string& initialFace, QWidget* owner);

 private:
  void FillStyles();
  void UpdateSample();

  QListWidget* faces_;
  QListWidget* styles_;
  QListWidget* sizes_;
  QCheckBox* strikeOut_;
  QCheckBox* underline_;
  QLabel* sample_;
  bool userChose_ = false;
};

}  // namespace talvo
