#include "app/qt/FontChooser.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/qt/QtConversions.h"

namespace talvo {

namespace {
constexpr const char* kChooserCaption = "フォント";
constexpr const char* kFaceHeading = "フォント名";
constexpr const char* kStyleHeading = "スタイル";
constexpr const char* kSizeHeading = "サイズ";
constexpr const char* kEffectsHeading = "文字飾り";
constexpr const char* kStrikeOutCaption = "取り消し線";
constexpr const char* kUnderlineCaption = "下線";
constexpr const char* kSampleHeading = "サンプル";
constexpr const char* kSampleText = "AaBbYyZz あア亜";

// Faces a stamp can be written in: not private to the system, and covering
// some writing system other than symbols.
bool IsOrdinaryFace(const QString& family) {
  if (QFontDatabase::isPrivateFamily(family)) return false;
  const auto systems = QFontDatabase::writingSystems(family);
  for (const auto system : systems) {
    if (system != QFontDatabase::Symbol && system != QFontDatabase::Other) return true;
  }
  return false;
}

QLabel* Heading(const char* text, QWidget* owner) { return new QLabel(QString::fromUtf8(text), owner); }
}  // namespace

FontChooser::FontChooser(const QString& initialFace, QWidget* owner)
    : QDialog(owner),
      faces_(new QListWidget(this)),
      styles_(new QListWidget(this)),
      sizes_(new QListWidget(this)),
      strikeOut_(new QCheckBox(QString::fromUtf8(kStrikeOutCaption), this)),
      underline_(new QCheckBox(QString::fromUtf8(kUnderlineCaption), this)),
      sample_(new QLabel(QString::fromUtf8(kSampleText), this)) {
  setWindowTitle(QString::fromUtf8(kChooserCaption));
  for (const QString& family : QFontDatabase::families()) {
    if (IsOrdinaryFace(family)) faces_->addItem(family);
  }
  sizes_->addItem(QString::number(kOnlySize));
  sizes_->setCurrentRow(0);

  // A face name the system knows under another name (an alias) opens on the
  // face it resolves to; one it cannot match at all, on the first face. Either
  // way the highlight is only a starting point (see Choose).
  auto matches = faces_->findItems(initialFace, Qt::MatchFixedString);
  if (matches.isEmpty()) matches = faces_->findItems(QFontInfo(QFont(initialFace)).family(), Qt::MatchFixedString);
  faces_->setCurrentItem(matches.isEmpty() ? faces_->item(0) : matches.first());

  auto* effects = new QGroupBox(QString::fromUtf8(kEffectsHeading), this);
  auto* effectsLayout = new QVBoxLayout(effects);
  effectsLayout->addWidget(strikeOut_);
  effectsLayout->addWidget(underline_);
  auto* sampleBox = new QGroupBox(QString::fromUtf8(kSampleHeading), this);
  auto* sampleLayout = new QVBoxLayout(sampleBox);
  sampleLayout->addWidget(sample_);
  sample_->setAlignment(Qt::AlignCenter);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(Heading(kFaceHeading, this), 0, 0);
  grid->addWidget(Heading(kStyleHeading, this), 0, 1);
  grid->addWidget(Heading(kSizeHeading, this), 0, 2);
  grid->addWidget(faces_, 1, 0);
  grid->addWidget(styles_, 1, 1);
  grid->addWidget(sizes_, 1, 2);
  grid->addWidget(effects, 2, 0);
  grid->addWidget(sampleBox, 2, 1, 1, 2);
  grid->addWidget(buttons, 3, 0, 1, 3);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Set up before these connections, the starting highlight is not a choice.
  connect(faces_, &QListWidget::itemClicked, this, [this] { userChose_ = true; });
  connect(faces_, &QListWidget::currentRowChanged, this, [this] {
    userChose_ = true;
    FillStyles();
    UpdateSample();
  });
  connect(styles_, &QListWidget::currentRowChanged, this, &FontChooser::UpdateSample);
  connect(strikeOut_, &QCheckBox::toggled, this, &FontChooser::UpdateSample);
  connect(underline_, &QCheckBox::toggled, this, &FontChooser::UpdateSample);
  FillStyles();
  UpdateSample();
}

QString FontChooser::SelectedFace() const {
  const QListWidgetItem* item = faces_->currentItem();
  return item != nullptr ? item->text() : QString();
}

void FontChooser::FillStyles() {
  const QSignalBlocker block(styles_);
  styles_->clear();
  const QString face = SelectedFace();
  const QStringList styles = QFontDatabase::styles(face);
  styles_->addItems(styles);
  // Opens on the upright style of normal weight where the face has one.
  int plain = 0;
  for (int row = 0; row < styles.size(); ++row) {
    if (!QFontDatabase::italic(face, styles[row]) && QFontDatabase::weight(face, styles[row]) == QFont::Normal) {
      plain = row;
      break;
    }
  }
  styles_->setCurrentRow(plain);
}

void FontChooser::UpdateSample() {
  const QListWidgetItem* style = styles_->currentItem();
  QFont font = QFontDatabase::font(SelectedFace(), style != nullptr ? style->text() : QString(), kOnlySize);
  font.setStrikeOut(strikeOut_->isChecked());
  font.setUnderline(underline_->isChecked());
  sample_->setFont(font);
}

std::optional<std::string> FontChooser::Choose(const std::string& initialFace, QWidget* owner) {
  FontChooser chooser(ToQString(initialFace), owner);
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  // The name given back unchanged, byte for byte, when nothing was chosen.
  if (!chooser.userChose_) return initialFace;
  return chooser.SelectedFace().toStdString();
}

}  // namespace talvo
