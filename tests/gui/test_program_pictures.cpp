// The program's own pictures go through the picture container and our PNG
// decoder; Qt's reader of the same files is the independent reference.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <filesystem>
#include <set>

#include "app/BitmapToQImage.h"
#include "app/ProgramPictures.h"
#include "platform/Bitmap.h"
#include "platform/Palette.h"

namespace talvo {
namespace {

QImage ReferenceImage(const char* name) {
  QFile file(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QImage::fromData(file.readAll()).convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramPicturesTest, DecodeLikeAnIndependentReader) {
  struct Case {
    const char* name;
    QSize size;
  };
  const Case cases[] = {{kBackgroundPicture, {195, 123}}, {kSamplePicture, {281, 193}}, {kIconPicture, {32, 32}}};
  for (const Case& c : cases) {
    const QImage reference = ReferenceImage(c.name);
    ASSERT_EQ(reference.size(), c.size) << c.name;
    const QImage ours = ProgramPicture(QString::fromLatin1(c.name)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(ours.size(), c.size) << c.name;
    int differing = 0;
    for (int y = 0; y < c.size.height(); ++y) {
      for (int x = 0; x < c.size.width(); ++x) {
        const QRgb a = ours.pixel(x, y);
        const QRgb b = reference.pixel(x, y);
        // Colour is only meaningful where the pixel is not fully transparent.
        if (qAlpha(a) != qAlpha(b) || (qAlpha(b) != 0 && (a & 0xFFFFFF) != (b & 0xFFFFFF))) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << c.name;
  }
  EXPECT_TRUE(ReferenceImage(kIconPicture).hasAlphaChannel()) << "the icon's transparency must be exercised";
}

TEST(ProgramPicturesTest, PaletteBitmapsConvertWithTheirMask) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  TPalette palette = DefaultPalette(8);
  bitmap.SetPalette(palette);
  bitmap.SetSize(2, 1);
  bitmap.ScanLine(0)[0] = 0;
  bitmap.ScanLine(0)[1] = 1;
  TBitmap mask;
  mask.SetPixelFormat(TPixelFormat::pf8bit);
  mask.SetSize(2, 1);
  mask.ScanLine(0)[0] = 0;    // opaque
  mask.ScanLine(0)[1] = 255;  // transparent

  const QImage image = BitmapToQImage(bitmap, &mask);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
  const TColor first = bitmap.Pixel(0, 0);
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(RedOf(first), GreenOf(first), BlueOf(first)) & 0xFFFFFF);

  EXPECT_FALSE(BitmapToQImage(bitmap).hasAlphaChannel());
  EXPECT_TRUE(BitmapToQImage(TBitmap()).isNull());

  // Without a mask, a transparent bitmap leaves out its transparent colour,
  // given as a palette index or as a colour.
  bitmap.SetTransparent(true);
  for (const TColor transparent : {PaletteIndexColor(1), bitmap.Pixel(1, 0)}) {
    bitmap.SetTransparentColor(transparent);
    const QImage keyed = BitmapToQImage(bitmap);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(keyed.pixel(1, 0)), 0);
  }
}

// The icon carries every size drawn for the program: the about box's 32-pixel
// picture and each file in resources/icons, decoded to its full size.
TEST(ProgramPicturesTest, TheIconHasEverySizeTheProgramHas) {
  std::set<int> drawn{32};
  static const QRegularExpression sizeInName(QStringLiteral("-(\\d+)\\.png$"));
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TALVO_SOURCE_DIR) / "resources" / "icons")) {
    const auto match = sizeInName.match(QString::fromStdString(entry.path().filename().string()));
    ASSERT_TRUE(match.hasMatch()) << entry.path();
    drawn.insert(match.captured(1).toInt());
  }
  ASSERT_EQ(drawn, (std::set<int>{16, 32, 48, 64, 128, 256}));

  const QIcon icon = ProgramIcon();
  std::set<int> sizes;
  for (const QSize size : icon.availableSizes()) {
    EXPECT_EQ(size.width(), size.height());
    sizes.insert(size.width());
  }
  EXPECT_EQ(sizes, drawn);
  for (const int size : drawn) {
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    EXPECT_EQ(image.size(), QSize(size, size)) << size;
    // Not blank: some pixel is opaque.
    bool opaque = false;
    for (int y = 0; y < image.height() && !opaque; ++y)
      for (int x = 0; x < image.width() && !opaque; ++x) opaque = qAlpha(image.pixel(x, y)) == 255;
    EXPECT_TRUE(opaque) << size;
  }
}

}  // namespace
}  // namespace talvo
