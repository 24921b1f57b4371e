#include <gtest/gtest.h>

#include <sstream>

#include "BmpFiles.h"
#include "ImageDecoders.h"
#include "app/core/BatchMode.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

TEST(BatchModeTest, MessagesBecomeLinesAndStatusTellsWhetherAllConverted) {
  ScratchDir dir;
  WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(150, 40, RGBColor(10, 20, 30)));
  WriteWholeFile(dir / "b.txt", {'x'});
  WriteWholeFile(dir / "c.bmp", {'x'});
  const std::string ini = (dir / "talvo-image-tool.ini").string();

  std::ostringstream err;
  EXPECT_EQ(RunBatch({(dir / "a.bmp").string(), (dir / "b.txt").string(), (dir / "c.bmp").string()}, ini, err), 1);
  EXPECT_EQ(err.str(),
            "エラー: ビットマップファイルじゃないよ（-ω-）\n"
            "エラー: なんか変なものが渡されたよ（-ω-）\n"
            "報告: 全て正常に処理が終了しませんでした（-ω-）\n");

  std::ostringstream ok;
  EXPECT_EQ(RunBatch({(dir / "a.bmp").string()}, ini, ok), 0);
  EXPECT_EQ(ok.str(), "報告: 全て処理が終了しました！（・ω・）\n");
  EXPECT_NO_THROW(test::DecodeJpeg(ReadWholeFile(dir / "a.jpg")));
  EXPECT_FALSE(std::filesystem::exists(ini)) << "batch mode must not write the INI file";
}

TEST(BatchModeTest, UsesTheSettingsOfTheIniFileAndLeavesItAlone) {
  ScratchDir dir;
  WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(150, 40, RGBColor(10, 20, 30)));
  const std::string iniText = "[save]\nformat=1\nimagequality=1\n";
  const auto ini = dir / "settings.ini";
  WriteWholeFile(ini, std::vector<std::uint8_t>(iniText.begin(), iniText.end()));

  std::ostringstream err;
  EXPECT_EQ(RunBatch({(dir / "a.bmp").string()}, ini.string(), err), 0) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "a.jpg"));
  EXPECT_EQ(test::DecodePng(ReadWholeFile(dir / "a.png")).width, 150);
  EXPECT_EQ(ReadWholeFile(ini), std::vector<std::uint8_t>(iniText.begin(), iniText.end()));
}

}  // namespace
}  // namespace talvo
