/*
 * Exercises RunBatch, which converts the paths it is given using the settings in an INI file and
 * writes one line per message to the stream it is handed. It returns 0 when every file converted,
 * 1 when some did not, and 2 when the "-j" job count is bad. The tests check the exact text of the
 * lines, that the INI file is read but not written, and which "-j" forms are refused. They also
 * check that runs with one and with three jobs write the same output files and print their lines
 * in the order the paths were given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ImageDecoders.h"
#include "app/core/BatchMode.h"
#include "support/BmpFiles.h"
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
  // This INI file does not exist, so both runs use the defaults; a.jpg shows that the default is
  // JPEG.
  const std::string ini = (dir / "talvo-image-tool.ini").string();

  std::ostringstream err;
  // Expects status 1. b.txt is refused by its extension, and c.bmp has a bitmap name but holds one
  // byte, so it fails to load.
  EXPECT_EQ(RunBatch({(dir / "a.bmp").string(), (dir / "b.txt").string(), (dir / "c.bmp").string()}, ini, err), 1);
  // A line about a file starts with its path as given; the summary does not.
  EXPECT_EQ(err.str(), (dir / "b.txt").string() + ": エラー: ビットマップファイルじゃないよ（-ω-）\n" +
                           (dir / "c.bmp").string() + ": エラー: なんか変なものが渡されたよ（-ω-）\n" +
                           "報告: 全て正常に処理が終了しませんでした（-ω-）\n");

  std::ostringstream ok;
  EXPECT_EQ(RunBatch({(dir / "a.bmp").string()}, ini, ok), 0);
  EXPECT_EQ(ok.str(), "報告: 全て処理が終了しました！（・ω・）\n");
  // DecodeJpeg throws when libjpeg cannot read the file, so this checks that a.jpg is a real JPEG.
  EXPECT_NO_THROW(test::DecodeJpeg(ReadWholeFile(dir / "a.jpg")));
  EXPECT_FALSE(std::filesystem::exists(ini)) << "batch mode must not write the INI file";
}

TEST(BatchModeTest, UsesTheSettingsOfTheIniFileAndLeavesItAlone) {
  ScratchDir dir;
  WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(150, 40, RGBColor(10, 20, 30)));
  // With format=1 the run writes a.png and no a.jpg, which the checks below rely on.
  const std::string iniText = "[save]\nformat=1\nimagequality=1\n";
  const auto ini = dir / "settings.ini";
  WriteWholeFile(ini, std::vector<std::uint8_t>(iniText.begin(), iniText.end()));

  std::ostringstream err;
  EXPECT_EQ(RunBatch({(dir / "a.bmp").string()}, ini.string(), err), 0) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "a.jpg"));
  EXPECT_EQ(test::DecodePng(ReadWholeFile(dir / "a.png")).width, 150);
  // A byte-for-byte comparison shows that the run left the INI file untouched.
  EXPECT_EQ(ReadWholeFile(ini), std::vector<std::uint8_t>(iniText.begin(), iniText.end()));
}

// A file's bytes with the contents of tIME chunks blanked: PNG output carries
// the second it was written.
std::vector<std::uint8_t> WithoutTimeStamp(std::vector<std::uint8_t> bytes) {
  // Walks the PNG chunks after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type,
  // its data and a 4-byte CRC, so the loop stops when fewer than 12 bytes remain.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    // The big-endian length is built in size_t, so the top byte is not shifted as a signed int.
    const std::size_t length =
        (std::size_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    // Zeroes the data and CRC (length + 4 bytes), clipped to the bytes that remain. A tIME chunk
    // of length 7 has 11 bytes cleared.
    if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "tIME"))
      std::fill_n(bytes.begin() + at + 8, std::min(length + 4, bytes.size() - at - 8), 0);
    // The next chunk starts after the 12 bytes of header and CRC plus the data.
    at += 12 + length;
  }
  return bytes;
}

std::string WithoutFolder(std::string text, const std::filesystem::path& folder) {
  const std::string prefix = folder.string() + "/";
  // Searches from the start each time and erases every "folder/" prefix, leaving bare names such
  // as "a.bmp: ...".
  for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
  return text;
}

TEST(BatchModeTest, ParallelRunsWriteTheSameFilesAndLinesInPathOrder) {
  // Pictures of different sizes so that they finish out of order, with a
  // refused name and a broken file among them; the first, large one fails
  // last, at its save (a folder holds its output name), so its line must wait
  // for it while later files are done.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs = {
      {"a.bmp", test::MakeSolidBmp24(2000, 1500, RGBColor(10, 20, 30))},
      {"g.bmp", test::MakeSolidBmp24(900, 700, RGBColor(90, 20, 30))},
      {"b.txt", {'x'}},
      {"c.bmp", test::MakeSolidBmp24(40, 30, RGBColor(200, 20, 30))},
      {"d.bmp", {'B', 'M', 1, 2}},
      {"e.bmp", test::MakeSolidBmp24(300, 500, RGBColor(0, 120, 250))},
      {"f.bmp", test::MakeSolidBmp24(64, 64, RGBColor(255, 255, 255))},
  };
  for (const char* format : {"0", "1"}) {
    std::vector<std::string> lines;
    std::vector<std::vector<std::vector<std::uint8_t>>> outputs;
    for (const char* jobs : {"1", "3"}) {
      ScratchDir dir;
      const std::string iniText = std::string("[save]\nformat=") + format + "\nimagequality=7\n";
      WriteWholeFile(dir / "settings.ini", std::vector<std::uint8_t>(iniText.begin(), iniText.end()));
      std::vector<std::string> arguments = {"-j", jobs};
      // A folder takes a.bmp's output name, so a.bmp decodes fully and then fails only when it is
      // saved.
      std::filesystem::create_directory(dir / (format[0] == '0' ? "a.jpg" : "a.png"));
      for (const auto& [name, bytes] : inputs) {
        WriteWholeFile(dir / name, bytes);
        arguments.push_back((dir / name).string());
      }
      std::ostringstream err;
      // Status 1 comes from the failures of a.bmp, b.txt and d.bmp.
      EXPECT_EQ(RunBatch(arguments, (dir / "settings.ini").string(), err), 1);
      // The lines name the files by the paths given, which differ only by the folder.
      lines.push_back(WithoutFolder(err.str(), dir.Path()));
      auto& written = outputs.emplace_back();
      // Only files that converted are compared; a, b and d leave no output.
      for (const char* name : {"g", "c", "e", "f"})
        written.push_back(
            WithoutTimeStamp(ReadWholeFile(dir / (std::string(name) + (format[0] == '0' ? ".jpg" : ".png")))));
    }
    // a.bmp's line comes first even though it fails last, so lines follow path order, not
    // finishing order.
    EXPECT_EQ(lines[0],
              "a.bmp: エラー: なんか変なものが渡されたよ（-ω-）\n"
              "b.txt: エラー: ビットマップファイルじゃないよ（-ω-）\n"
              "d.bmp: エラー: なんか変なものが渡されたよ（-ω-）\n"
              "報告: 全て正常に処理が終了しませんでした（-ω-）\n");
    EXPECT_EQ(lines[1], lines[0]) << "format " << format;
    // EXPECT_TRUE on == reports a mismatch without printing every byte.
    EXPECT_TRUE(outputs[1] == outputs[0]) << "format " << format;
  }
}

TEST(BatchModeTest, RefusesAJobCountThatIsNotAPositiveNumber) {
  ScratchDir dir;
  WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(20, 20, RGBColor(10, 20, 30)));
  const std::string bmp = (dir / "a.bmp").string();
  // The cases cover a missing number, zero, a non-number attached to -j, and trailing characters
  // after the number.
  const std::vector<std::vector<std::string>> cases = {{"-j"}, {"-j", "0"}, {"-jx", bmp}, {"-j", "2x", bmp}};
  for (const auto& arguments : cases) {
    std::ostringstream err;
    // Each failure is labelled with its case's last argument.
    EXPECT_EQ(RunBatch(arguments, (dir / "none.ini").string(), err), 2) << arguments.back();
    EXPECT_EQ(err.str(), std::string(kJobsOptionError) + "\n");
  }
  // No case produced a.jpg, so a bad job count stops the run before any file is converted.
  EXPECT_FALSE(std::filesystem::exists(dir / "a.jpg"));
  std::ostringstream ok;
  // The attached form "-j2" is accepted.
  EXPECT_EQ(RunBatch({"-j2", bmp}, (dir / "none.ini").string(), ok), 0) << ok.str();
  EXPECT_TRUE(std::filesystem::exists(dir / "a.jpg"));
}

}  // namespace
}  // namespace talvo
