// Every image of the PNG conformance suite decoded by TDUVOZA and by libpng:
// pixels, palettes, alpha masks and transparency must agree under the codec's
// conversion rules (16-bit samples keep their high byte, 2-bit samples widen
// to a 4-bit bitmap, alpha goes to the mask as 255 - alpha). Every corrupt
// image ends with its exact message or, where only CRCs are wrong, decodes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "png/PngError.h"
#include "png/PngMessages.h"
#include "png/PngPicture.h"
#include "png/SFunc.h"
#include "support/PackedPixels.h"
#include "support/TestSupport.h"
#include "support/png/LibpngDecoder.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;

// The grey level a raw sample of a 1-, 2- or 4-bit image stands for.
std::uint8_t ScaledGrey(unsigned sample, int depth) {
  if (depth >= 8) return static_cast<std::uint8_t>(depth == 16 ? sample >> 8 : sample);
  return static_cast<std::uint8_t>(sample * 255 / ((1u << depth) - 1));
}

std::uint8_t HighByte(unsigned sample, int depth) {
  return static_cast<std::uint8_t>(depth == 16 ? sample >> 8 : sample);
}

// Palette alpha analysis: one fully transparent entry among 255 opaque ones
// is a transparent index; anything else needs a mask.
int SingleTransparentIndex(const std::vector<std::uint8_t>& alpha) {
  int transparent = -1;
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    if (alpha[i] == 255) continue;
    if (alpha[i] != 0 || transparent >= 0) return -1;
    transparent = static_cast<int>(i);
  }
  return transparent;
}

// Stands for the image list when the suite's folder cannot be read, so the
// test fails naming the folder instead of the program ending while the
// parameters are built.
constexpr char kMissingSuite[] = "missing";

std::vector<std::string> SuiteImages(bool corrupt) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator folder(test::PngSuiteDir(), error);
  if (error) return {kMissingSuite};
  for (const auto& entry : folder) {
    const auto name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) return {kMissingSuite};
  return names;
}

void ExpectSameAsLibpng(const fs::path& path) {
  const test::LibpngSamples ref = test::ReadSamplesWithLibpng(test::ReadWholeFile(path));
  TDUVOZA picture;
  picture.LoadFromFile(path.string());
  const TBitmap& image = picture.Bitmap();
  const TBitmap& mask = picture.AlphaBitmap();
  ASSERT_EQ(image.Width(), ref.width);
  ASSERT_EQ(image.Height(), ref.height);
  EXPECT_EQ(picture.Interlace, ref.interlace);

  const int depth = ref.bitDepth;
  const bool alphaChannel = ref.colorType & PNG_COLOR_MASK_ALPHA;
  const int colorClass = ref.colorType & 3;
  EXPECT_EQ(picture.HasAlpha,
            alphaChannel || (!ref.paletteAlpha.empty() && SingleTransparentIndex(ref.paletteAlpha) < 0));
  EXPECT_EQ(picture.Grayscale, colorClass == 0);

  if (colorClass == PNG_COLOR_TYPE_GRAY) {
    const int bits = depth == 2 ? 4 : std::min(depth, 8);
    ASSERT_EQ(image.BitsPerPixel(), bits);
    TRGBQuad grey[256];
    const int count = MakeGrayPalette(grey, depth);
    EXPECT_EQ(image.Palette(), TPalette::FromQuads(grey, count));
  } else if (colorClass == PNG_COLOR_TYPE_PALETTE) {
    ASSERT_EQ(image.BitsPerPixel(), depth == 2 ? 4 : depth);
    ASSERT_EQ(image.Palette().Count(), static_cast<int>(ref.palette.size()));
    for (int i = 0; i < image.Palette().Count(); ++i) {
      EXPECT_EQ(image.Palette()[i].peRed, ref.palette[i].red);
      EXPECT_EQ(image.Palette()[i].peGreen, ref.palette[i].green);
      EXPECT_EQ(image.Palette()[i].peBlue, ref.palette[i].blue);
    }
  } else {
    ASSERT_EQ(image.BitsPerPixel(), 24);
  }

  const bool maskExpected = alphaChannel || picture.HasAlpha;
  if (maskExpected) {
    ASSERT_EQ(mask.Width(), ref.width);
    ASSERT_EQ(mask.Height(), ref.height);
    ASSERT_EQ(mask.BitsPerPixel(), 8);
  } else {
    EXPECT_TRUE(mask.Empty());
  }

  const int samples = (colorClass == PNG_COLOR_TYPE_RGB ? 3 : 1) + (alphaChannel ? 1 : 0);
  int mismatches = 0;
  for (int y = 0; y < ref.height && mismatches < 5; ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < ref.width && mismatches < 5; ++x) {
      const std::uint8_t* in = ref.rows[y].data() + static_cast<std::size_t>(x) * samples;
      bool same;
      if (colorClass == PNG_COLOR_TYPE_RGB) {
        same = row[3 * x] == in[2] && row[3 * x + 1] == in[1] && row[3 * x + 2] == in[0];
      } else {
        same = test::PackedIndex(image, x, y) == in[0];
      }
      std::uint8_t expectedMask = 0;
      if (alphaChannel) {
        expectedMask = static_cast<std::uint8_t>(255 - in[samples - 1]);
      } else if (maskExpected) {
        expectedMask = in[0] < ref.paletteAlpha.size() ? static_cast<std::uint8_t>(255 - ref.paletteAlpha[in[0]]) : 0;
      }
      if (maskExpected) same = same && mask.ScanLine(y)[x] == expectedMask;
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }

  // Transparency: a tRNS colour or a single transparent palette index.
  TColor expectedTransparent = clNone;
  if (ref.hasTransColor && !alphaChannel) {
    const auto& t = ref.transColor;
    if (colorClass == PNG_COLOR_TYPE_GRAY) {
      const std::uint8_t g = ScaledGrey(t.gray, depth);
      expectedTransparent = RGBColor(g, g, g);
    } else {
      expectedTransparent = RGBColor(HighByte(t.red, depth), HighByte(t.green, depth), HighByte(t.blue, depth));
    }
  } else if (!ref.paletteAlpha.empty() && SingleTransparentIndex(ref.paletteAlpha) >= 0) {
    expectedTransparent = PaletteIndexColor(SingleTransparentIndex(ref.paletteAlpha));
  }
  EXPECT_EQ(picture.TransparentColor, expectedTransparent);
  EXPECT_EQ(image.Transparent(), expectedTransparent != clNone);
  if (expectedTransparent != clNone) {
    EXPECT_EQ(image.TransparentColor(), expectedTransparent);
  }
}

class PngSuiteImage : public testing::TestWithParam<std::string> {};

TEST_P(PngSuiteImage, DecodesAsLibpngDoes) {
  if (GetParam() == kMissingSuite) FAIL() << "cannot read the PNG conformance images in " << test::PngSuiteDir();
  ExpectSameAsLibpng(test::PngSuiteDir() / GetParam());
}

INSTANTIATE_TEST_SUITE_P(Suite, PngSuiteImage, testing::ValuesIn(SuiteImages(false)),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

// The corrupt images, each with the message it must end with; an empty message
// means the image decodes (the codec never checks CRCs).
struct CorruptCase {
  const char* name;
  const char* message;
};

const CorruptCase kCorrupt[] = {
    {"xc1n0g08.png", messages::kPngErrorColorType},
    {"xc9n2c08.png", messages::kPngErrorColorType},
    {"xcrn0g04.png", messages::kPngNotPngFormat},
    {"xlfn0g04.png", messages::kPngNotPngFormat},
    {"xs1n0g01.png", messages::kPngNotPngFormat},
    {"xs2n0g01.png", messages::kPngNotPngFormat},
    {"xs4n0g01.png", messages::kPngNotPngFormat},
    {"xs7n0g01.png", messages::kPngNotPngFormat},
    {"xd0n2c08.png", messages::kPngErrorBitDepth},
    {"xd3n2c08.png", messages::kPngErrorBitDepth},
    {"xd9n2c08.png", messages::kPngErrorBitDepth},
    {"xcsn0g01.png", ""},
    {"xhdn0g08.png", ""},
};

TEST(PngSuiteCorrupt, EveryCorruptImageIsListed) {
  std::vector<std::string> listed;
  for (const auto& c : kCorrupt) listed.emplace_back(c.name);
  listed.emplace_back("xdtn0g01.png");
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, SuiteImages(true));
}

TEST(PngSuiteCorrupt, EndsWithItsMessageOrDecodesWhenOnlyCrcsAreWrong) {
  for (const auto& c : kCorrupt) {
    const fs::path path = test::PngSuiteDir() / c.name;
    if (*c.message == '\0') {
      SCOPED_TRACE(c.name);
      ExpectSameAsLibpng(path);
      continue;
    }
    TDUVOZA picture;
    try {
      picture.LoadFromFile(path.string());
      ADD_FAILURE() << c.name << " decoded";
    } catch (const EDUVOZA& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
}

TEST(PngSuiteCorrupt, MissingImageDataGivesAnEmptyPicture) {
  TDUVOZA picture;
  picture.LoadFromFile((test::PngSuiteDir() / "xdtn0g01.png").string());
  EXPECT_TRUE(picture.Empty());
}

}  // namespace
}  // namespace talvo
