/*
 * Tests the settings reader and writer TIniFile through real files in a scratch folder. Each case
 * writes text with WriteText, opens the file by path, and either reads values back with
 * ReadString, ReadInteger or ReadBool, or writes values, calls UpdateFile and compares the bytes
 * on disk with ReadText. The parameterised cases fix the text rules for sections, keys, comments,
 * line ends and encodings. The remaining tests cover ParseIniInteger on its own, a missing file,
 * the form of the written file, and the exceptions raised when a file cannot be read or written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/TestTextFile.h"
#include "platform/Exceptions.h"
#include "platform/io/IniFile.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

// One lookup of one key in one file text. The name field becomes the test's name through the
// lambda at the end of the instantiation, so it may hold only letters, digits and underscores, as
// gtest requires.
struct ReadCase {
  const char* name;
  const char* fileText;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the default is returned
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

// The sentinel default "<default>" makes a missing key show differently from an empty value, which
// EmptyValueIsNotMissing relies on.
TEST_P(IniReadTest, FindsValueByTheTextRules) {
  const ReadCase& c = GetParam();
  ScratchDir dir;
  WriteText(dir / "a.ini", c.fileText);
  // The constructor reads the file: ExistingUnreadableFileRaises shows it raising there. The text
  // must therefore be on disk before the reader is made.
  const TIniFile ini((dir / "a.ini").string());
  EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected ? c.expected : "<default>");
}

// Keys and section names match without regard to case. So in FirstOfDuplicateKeysWins, k and K are
// one key and the earlier one is returned. In RepeatedSectionJoinsTheFirst, the later [S] adds its
// keys to [s] even though [t] comes between them.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniReadTest,
    testing::Values(
        ReadCase{"TrimsAndSplitsAtFirstEquals", "  [ basic ]  \r\n  Key =  a = b  \r\n", "basic", "Key", "a = b"},
        ReadCase{"SectionAndKeyIgnoreCase", "[Colors]\r\nBack_Color=5\r\n", "COLORS", "back_color", "5"},
        ReadCase{"LinesBeforeFirstSectionIgnored", "key=1\r\n[s]\r\nother=2\r\n", "s", "key", nullptr},
        ReadCase{"CommentLineSkipped", "[s]\r\n;key=1\r\n", "s", ";key", nullptr},
        ReadCase{"CommentedSectionIsNoSection", ";[t]\r\n[s]\r\nk=1\r\n", "t", "k", nullptr},
        ReadCase{"LfLineEnds", "[s]\nk=lf\n", "s", "k", "lf"}, ReadCase{"CrLineEnds", "[s]\rk=cr\r", "s", "k", "cr"},
        ReadCase{"LastLineWithoutEnd", "[s]\r\nk=end", "s", "k", "end"},
        ReadCase{"FirstOfDuplicateKeysWins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
        ReadCase{"EmptyValueIsNotMissing", "[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"RepeatedSectionJoinsTheFirst", "[s]\r\na=1\r\n[t]\r\n[S]\r\nb=2\r\n", "s", "b", "2"},
        ReadCase{"LineWithoutEqualsIsNoKey", "[s]\r\njustwords\r\n", "s", "justwords", nullptr},
        ReadCase{"Utf8ByteOrderMarkIgnored", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "1"},
        ReadCase{"Utf8TextKept", "[font]\r\nname=\xEF\xBC\xAD\xEF\xBC\xB3\r\n", "font", "name",
                 "\xEF\xBC\xAD\xEF\xBC\xB3"},
        // "ＭＳ ゴシック" written by hand on the original platform, in Shift-JIS.
        ReadCase{"ShiftJisFileDecoded", "[font]\r\nname=\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\r\n", "font",
                 "name", "ＭＳ ゴシック"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A missing file is not an error. The reader holds no entries, every Read call returns its
// default, and Text() is empty.
TEST(IniFileTest, MissingFileReadsAsEmptyAndDefaultsApply) {
  ScratchDir dir;
  const TIniFile ini((dir / "none.ini").string());
  EXPECT_EQ(ini.ReadString("s", "k", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("s", "k", 7), 7);
  EXPECT_TRUE(ini.ReadBool("s", "k", true));
  EXPECT_EQ(ini.Text(), "");
}

// Decimal may have a sign and leading spaces. Hex takes a $, 0x or 0X prefix, may have a sign
// before the prefix, and is read as 32 bits that wrap, so $FFFFFFFF is -1. Decimal 2147483648 and
// hex $100000000 are out of range. Trailing text, inner spaces, a bare sign or prefix, and a sign
// after the prefix all give an empty optional.
TEST(IniFileTest, IntegerForms) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"10", 10},
      {" -3", -3},
      {"+7", 7},
      {"$FF", 255},
      {"$ff", 255},
      {"0x1", 1},
      {"0X1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"$100000000", {}},
      {"abc", {}},
      {"yes", {}},
      {"", {}},
      {"-", {}},
      {"$", {}},
      {"0x", {}},
      {"12abc", {}},
      {"1 2", {}},
      {"1.5", {}},
      {"0x-1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << '"' << c.text << '"';
}

// ReadBool goes through the same integer parse. Any nonzero number in any accepted form is true,
// zero is false, and text that does not parse, such as yes, gives whichever default was passed.
TEST(IniFileTest, ReadIntegerAndBoolFallBackToDefaultOnlyWhenUnparsable) {
  ScratchDir dir;
  WriteText(dir / "a.ini", "[s]\r\nhex=$FF\r\nword=abc\r\ntwo=2\r\nzero=0\r\nyes=yes\r\nhexone=0x1\r\n");
  const TIniFile ini((dir / "a.ini").string());
  EXPECT_EQ(ini.ReadInteger("s", "hex", 16777215), 255);
  EXPECT_EQ(ini.ReadInteger("s", "word", 16777215), 16777215);
  EXPECT_TRUE(ini.ReadBool("s", "two", false));
  EXPECT_FALSE(ini.ReadBool("s", "zero", true));
  EXPECT_FALSE(ini.ReadBool("s", "yes", false));
  EXPECT_TRUE(ini.ReadBool("s", "yes", true));
  EXPECT_TRUE(ini.ReadBool("s", "hexone", false));
}

// UpdateFile writes the whole file again from the parsed sections. Comment lines, lines before the
// first section and blank lines are dropped, while other lines inside a section are kept as they
// are. Keys are written trimmed as name=value, a new key goes at the end of its section, and a new
// section goes at the end of the file. An empty line follows each section and every line ends in
// CRLF.
TEST(IniFileTest, WriteBackKeepsUnknownEntriesAndDropsComments) {
  ScratchDir dir;
  const auto path = dir / "a.ini";
  WriteText(path,
            "; made by hand\n"
            "orphan=1\n"
            "[Colors]\n"
            "  back_color = 5  \n"
            "\n"
            "hand_added=yes\n"
            "free text line\n"
            "[mine]\n"
            "; note\n"
            "x=1\n");
  TIniFile ini(path.string());
  ini.WriteInteger("colors", "BACK_COLOR", -2);  // replaced in place, stored name kept
  ini.WriteBool("colors", "back_trans", true);   // appended to its section
  ini.WriteString("font", "name", "IPAGothic");  // a new section at the end
  ini.UpdateFile();
  EXPECT_EQ(ReadText(path),
            "[Colors]\r\n"
            "back_color=-2\r\n"
            "hand_added=yes\r\n"
            "free text line\r\n"
            "back_trans=1\r\n"
            "\r\n"
            "[mine]\r\n"
            "x=1\r\n"
            "\r\n"
            "[font]\r\n"
            "name=IPAGothic\r\n"
            "\r\n");
  // What was written reads back the same.
  EXPECT_EQ(TIniFile(path.string()).Text(), ini.Text());
}

// A file that was decoded as Shift-JIS is written back in UTF-8, not in the encoding it was read
// in.
TEST(IniFileTest, ShiftJisFileIsRewrittenAsUtf8) {
  ScratchDir dir;
  const auto path = dir / "a.ini";
  WriteText(path, "[font]\r\nname=\x83\x53\x83\x56\x83\x62\x83\x4E\r\n");
  TIniFile ini(path.string());
  ini.WriteInteger("save", "format", 1);
  ini.UpdateFile();
  EXPECT_EQ(ReadText(path), "[font]\r\nname=ゴシック\r\n\r\n[save]\r\nformat=1\r\n\r\n");
}

// Bytes that decode in neither encoding become the UTF-8 replacement character, one per bad byte,
// and the read does not fail.
TEST(IniFileTest, UndecodableBytesBecomeReplacementCharacters) {
  ScratchDir dir;
  // 0x80 and 0xA0 are not valid Shift-JIS (nor UTF-8).
  WriteText(dir / "a.ini",
            "[s]\r\nk=a\x80"
            "b\xA0\r\n");
  const TIniFile ini((dir / "a.ini").string());
  EXPECT_EQ(ini.ReadString("s", "k", ""),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

// WriteString turns each CR and LF of a value into a space, so the CRLF here becomes two spaces
// and the value cannot start a line, key or section of its own. Text() shows what would be written
// without calling UpdateFile.
TEST(IniFileTest, LineBreaksInWrittenTextCannotAddLines) {
  ScratchDir dir;
  TIniFile ini((dir / "a.ini").string());
  ini.WriteString("font", "name", "evil\r\n[save]\r\nformat=1");
  EXPECT_EQ(ini.Text(), "[font]\r\nname=evil  [save]  format=1\r\n\r\n");
}

// The folder for the target cannot be made because a regular file has its name. UpdateFile raises
// EStreamError and leaves that file's contents as they were.
TEST(IniFileTest, FailedWriteRaisesAndLeavesNoFile) {
  ScratchDir dir;
  WriteText(dir / "plain", "x");
  // A folder that cannot exist: its parent is a regular file.
  const auto path = dir / "plain" / "a.ini";
  TIniFile ini(path.string());
  ini.WriteBool("basic", "Position", true);
  EXPECT_THROW(ini.UpdateFile(), EStreamError);
  EXPECT_EQ(ReadText(dir / "plain"), "x");
}

// One value of kMaxIniFileBytes characters makes the text larger than the reader accepts, so
// UpdateFile raises EWriteError. The old file keeps its bytes, and the folder still holds exactly
// one entry, so no temporary file is left.
TEST(IniFileTest, TextLargerThanAFileCanBeReadIsNotWritten) {
  ScratchDir dir;
  const auto path = dir / "a.ini";
  WriteText(path, "[s]\r\nk=old\r\n\r\n");
  TIniFile ini(path.string());
  ini.WriteString("s", "k", std::string(static_cast<std::size_t>(kMaxIniFileBytes), 'x'));
  EXPECT_THROW(ini.UpdateFile(), EWriteError);
  EXPECT_EQ(ReadText(path), "[s]\r\nk=old\r\n\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Unlike a missing path, a path that exists as a folder makes the constructor raise EStreamError.
TEST(IniFileTest, ExistingUnreadableFileRaises) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "folder.ini");
  EXPECT_THROW(TIniFile((dir / "folder.ini").string()), EStreamError);
}

}  // namespace
}  // namespace talvo
