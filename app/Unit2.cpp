/*
 * Runs the settings dialog over its own copy of the record: each control writes its change
 * straight into that copy, and the notice over the sample picture shows colours, face and corner
 * as they stand. Every show reloads the controls, then derives the swatch and the corner. Clicks
 * on the picture and arrow keys on the preview group arrive through the event filter, and each
 * corner change ends in PositionActive.
 */
#include "app/Unit2.h"

#include <QColorDialog>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/DialogFrame.h"
#include "app/FontChooser.h"
#include "app/LabelFitting.h"
#include "app/ProgramPictures.h"
#include "app/QtConversions.h"

namespace talvo {

namespace {
constexpr int kPreviewPixelSize = 12;
constexpr int kSwatchCaptionPixelSize = 21;
// Free pixels between the font sample and its button.
constexpr int kFontSampleGap = 4;

// Only three buttons map across; any other gives nothing, and the filter still swallows its
// release.
std::optional<TMouseButton> ToMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return TMouseButton::mbLeft;
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return std::nullopt;
  }
}

// Without auto-fill the widget would not paint its Window colour, so the palette change would not
// show.
void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}
}  // namespace

TSettingForm::TSettingForm(QWidget* owner) : QDialog(owner) {
  ui.setupUi(this);
  ApplyDialogFrame(*this);
  // Read before any font change, so every FitLabel starts from the designed spot.
  fontSampleLeft_ = ui.Label7->x();

  ui.PreViewImage->setPixmap(ProgramPicture(kSamplePicture));
  ui.PreviewLabel->raise();
  // Clicks on the notice pass to the picture beneath, so they too reach its filter and can pick a
  // corner.
  ui.PreviewLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  ui.PreViewImage->installEventFilter(this);
  // The preview group takes the keyboard focus: the arrow keys move the
  // notice to another corner, and a ring round the picture shows the focus.
  ui.GroupBox1->installEventFilter(this);
  previewFocus_ = new QFocusFrame(this);
  previewFocus_->hide();
  QFont swatchFont = ui.Label6->font();
  swatchFont.setBold(true);
  swatchFont.setPixelSize(kSwatchCaptionPixelSize);
  ui.Label6->setFont(swatchFont);
  ui.Label6->setAlignment(Qt::AlignCenter);
  for (QLabel* label : {ui.Label2, ui.Label3, ui.Label5, ui.Label7, ui.Label4, ui.BashoLabel, ui.Label11, ui.Label8,
                        ui.Label9, ui.Label10}) {
    label->adjustSize();
  }

  // An invalid colour means the user cancelled, which becomes no value.
  ChooseColor = [this](TColor initial) -> std::optional<TColor> {
    const QColor chosen = QColorDialog::getColor(ToQColor(initial), this);
    if (!chosen.isValid()) return std::nullopt;
    return FromQColor(chosen);
  };
  ChooseFontFace = [this](const std::string& face) { return FontChooser::Choose(face, this); };

  connect(ui.Button1, &QPushButton::clicked, this, [this] { done(kModalResultOk); });
  connect(ui.Button2, &QPushButton::clicked, this, [this] { done(kModalResultCancel); });
  connect(ui.Button3, &QPushButton::clicked, this, &TSettingForm::Button3Click);
  connect(ui.Button4, &QPushButton::clicked, this, &TSettingForm::Button4Click);
  connect(ui.Button5, &QPushButton::clicked, this, &TSettingForm::Button5Click);
  connect(ui.CheckBox1, &QCheckBox::clicked, this, &TSettingForm::CheckBox1Click);
  connect(ui.TrackBar1, &QSlider::valueChanged, this, &TSettingForm::TrackBar1Change);
  connect(ui.ComboBox1, &QComboBox::currentIndexChanged, this, &TSettingForm::ComboBox1Change);
}

// Esc and the close box call reject; ending here gives the Cancel result the caller compares
// against.
void TSettingForm::reject() { done(kModalResultCancel); }

void TSettingForm::showEvent(QShowEvent* event) {
  // Runs on every show, so a dialog shown again reloads its controls from the record.
  FormShow();
  // The keyboard starts on OK, the first in the tab order.
  ui.Button1->setFocus(Qt::TabFocusReason);
  QDialog::showEvent(event);
}

bool TSettingForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.PreViewImage && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (const auto button = ToMouseButton(mouse->button())) {
      const QPoint at = mouse->position().toPoint();
      PreViewImageMouseUp(*button, at.x(), at.y());
    }
    return true;
  }
  if (watched == ui.GroupBox1) {
    switch (event->type()) {
      case QEvent::KeyPress:
        // Only the four arrows are consumed; other keys, Tab among them, go on to the group box.
        if (GroupBox1KeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
        break;
      case QEvent::FocusIn:
        // The ring wraps the picture, not the group box that holds the focus.
        previewFocus_->setWidget(ui.PreViewImage);
        previewFocus_->show();
        break;
      case QEvent::FocusOut:
        previewFocus_->setWidget(nullptr);
        previewFocus_->hide();
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TSettingForm::GroupBox1KeyDown(int key) {
  // Each arrow sets one axis only: at bottom-left, Right gives bottom-right and Up then top-right.
  switch (key) {
    case Qt::Key_Left:
      setting.corner_left = true;
      break;
    case Qt::Key_Right:
      setting.corner_left = false;
      break;
    case Qt::Key_Up:
      setting.corner_top = true;
      break;
    case Qt::Key_Down:
      setting.corner_top = false;
      break;
    default:
      return false;
  }
  PositionActive(setting.corner_top, setting.corner_left);
  return true;
}

void TSettingForm::FormShow() {
  // Loading the controls must not write back into the record through their
  // change handlers before every control holds its value.
  const KirrunSetting loaded = setting;
  SetPreviewColors();
  SetPreviewFace(loaded.font_name);
  {
    const QSignalBlocker blockSlider(ui.TrackBar1);
    const QSignalBlocker blockCombo(ui.ComboBox1);
    // setChecked emits no clicked signal, so the swatch is derived by the call to CheckBox1Click
    // below.
    ui.CheckBox1->setChecked(loaded.back_trans);
    ui.TrackBar1->setValue(loaded.imagequality);
    ui.ComboBox1->setCurrentIndex(loaded.format);
  }
  // Must follow the check box's load, since it reads the box back into back_trans.
  CheckBox1Click();
  PositionActive(setting.corner_top, setting.corner_left);
}

void TSettingForm::PreViewImageMouseUp(TMouseButton button, int x, int y) {
  const QSize picture = ui.PreViewImage->size();
  // The picture's size goes along with the click; only when the call answers true is the notice
  // moved.
  if (ChooseCornerFromClick(setting, button, x, y, TSize{picture.width(), picture.height()})) {
    PositionActive(setting.corner_top, setting.corner_left);
  }
}

void TSettingForm::PositionActive(bool top, bool left) {
  ui.BashoLabel->setText(ToQString(CornerCaption(top, left)));
  ui.BashoLabel->adjustSize();
  const QRect picture = ui.PreViewImage->geometry();
  // Right and bottom are left plus width and top plus height: a 100-pixel-wide picture at x 10
  // gives 10 and 110.
  const TRect pictureRect{picture.left(), picture.top(), picture.left() + picture.width(),
                          picture.top() + picture.height()};
  const QSize label = ui.PreviewLabel->size();
  const TPoint at = PreviewLabelPosition(pictureRect, TSize{label.width(), label.height()}, top, left);
  ui.PreviewLabel->move(at.X, at.Y);
}

void TSettingForm::Button3Click() {
  if (const auto chosen = ChooseColor(setting.word_color)) {
    setting.word_color = *chosen;
    SetPreviewColors();
  }
}

void TSettingForm::Button4Click() {
  if (const auto chosen = ChooseColor(setting.back_color)) {
    setting.back_color = *chosen;
    SetPreviewColors();
    // The swatch may show the background colour, so it is rebuilt too.
    CheckBox1Click();
  }
}

void TSettingForm::Button5Click() {
  if (const auto face = ChooseFontFace(setting.font_name)) {
    // SetPreviewFace stores the face in the record; the notice's size follows the font, so it is
    // placed again.
    SetPreviewFace(*face);
    PositionActive(setting.corner_top, setting.corner_left);
  }
}

void TSettingForm::CheckBox1Click() {
  setting.back_trans = ui.CheckBox1->isChecked();
  const BackgroundSwatch swatch = BackgroundSwatchFor(setting);
  ui.Label6->setText(ToQString(swatch.caption));
  SetBackground(ui.Label6, swatch.button_face ? palette().color(QPalette::Button) : ToQColor(swatch.color));
  ui.Button4->setEnabled(swatch.button_enabled);
  ui.PreviewLabel->setAutoFillBackground(!swatch.label_transparent);
}

void TSettingForm::TrackBar1Change() { setting.imagequality = ui.TrackBar1->value(); }

// The record's format is the item's position in the list, stored as it is.
void TSettingForm::ComboBox1Change() { setting.format = ui.ComboBox1->currentIndex(); }

void TSettingForm::SetPreviewFace(const std::string& face) {
  setting.font_name = face;
  QFont preview(ToQString(face));
  preview.setPixelSize(kPreviewPixelSize);
  preview.setBold(true);
  ui.PreviewLabel->setFont(preview);
  ui.PreviewLabel->adjustSize();
  // Only the family changes, so the sample keeps the size and weight it was designed with.
  QFont sample = ui.Label7->font();
  sample.setFamily(ToQString(face));
  ui.Label7->setFont(sample);
  // The sample stays beside its button, within its heading's indent.
  FitLabel(*ui.Label7, fontSampleLeft_, ui.Label5->x(), ui.Button5->x() - kFontSampleGap);
}

void TSettingForm::SetPreviewColors() {
  SetBackground(ui.Label1, ToQColor(setting.word_color));
  SetTextColor(ui.PreviewLabel, ToQColor(setting.word_color));
  SetBackground(ui.PreviewLabel, ToQColor(setting.back_color));
  // Colours are set even while transparent, so clearing the check box later shows the chosen
  // background at once.
  ui.PreviewLabel->setAutoFillBackground(!setting.back_trans);
}

}  // namespace talvo
