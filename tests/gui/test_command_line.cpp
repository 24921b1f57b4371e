// The command lines of talvo-image-tool and talvo-png, run as programs with no
// display at all, and their manual pages beside their --help texts.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/core/BatchMode.h"
#include "app/core/Messages.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ProgramRun;

// Defaults to the temporary folder and never passes a platform, so QT_QPA_PLATFORM is removed and
// the child gets no display.
ProgramRun RunWithoutDisplay(const std::string& program, const QStringList& arguments,
                             const std::filesystem::path& folder = std::filesystem::temp_directory_path()) {
  return test::RunWithoutDisplay(program, arguments, folder);
}

// Counts newlines, so a single message that has no final newline counts as 0.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(CommandLineTest, HelpAndVersionPrintToStandardOutputWithoutADisplay) {
  struct Case {
    const char* program;
    const char* option;
  };
  const Case cases[] = {{TALVO_IMAGE_TOOL_PATH, "--help"},    {TALVO_IMAGE_TOOL_PATH, "-h"},
                        {TALVO_IMAGE_TOOL_PATH, "--version"}, {TALVO_PNG_TOOL_PATH, "--help"},
                        {TALVO_PNG_TOOL_PATH, "-h"},          {TALVO_PNG_TOOL_PATH, "--version"}};
  for (const Case& c : cases) {
    const std::string name = std::filesystem::path(c.program).filename();
    SCOPED_TRACE(name + " " + c.option);
    const ProgramRun run = RunWithoutDisplay(c.program, {QString::fromLatin1(c.option)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    if (std::string(c.option) == "--version") {
      EXPECT_EQ(run.out, name + " " + TALVO_PROJECT_VERSION + "\n");
    } else {
      EXPECT_TRUE(run.out.starts_with("usage: " + name)) << run.out;
    }
  }

  const std::string help = RunWithoutDisplay(TALVO_IMAGE_TOOL_PATH, {QStringLiteral("--help")}).out;
  // The leading newline and two spaces tie each option to the start of an entry line in the help
  // text.
  for (const char* text : {"\n  --batch ", "\n  -j N ", "\n  -- ", "Without --batch the window opens", "one drop"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

TEST(CommandLineTest, UnusableCommandLinesGiveOneUsageLineAndStatusTwo) {
  struct Case {
    const char* program;
    QStringList arguments;
    const char* mentions;
  };
  const Case cases[] = {
      {TALVO_IMAGE_TOOL_PATH, {"--bogus"}, "--bogus"},
      {TALVO_IMAGE_TOOL_PATH, {"-x", "a.bmp"}, "-x"},
      {TALVO_IMAGE_TOOL_PATH, {"--screenshot-dialogs", "pictures"}, "--screenshot-dialogs"},
      {TALVO_IMAGE_TOOL_PATH, {"--batch", "a.bmp", "--bogus"}, "--bogus"},
      {TALVO_IMAGE_TOOL_PATH, {"-j", "2", "a.bmp"}, "--batch"},
      {TALVO_IMAGE_TOOL_PATH, {"--batch", "-j"}, "-j"},
      {TALVO_IMAGE_TOOL_PATH, {"--batch", "-j", "0", "a.bmp"}, kJobsOptionError},
      {TALVO_IMAGE_TOOL_PATH, {"--batch"}, "FILE"},
      {TALVO_IMAGE_TOOL_PATH, {"--batch", "-j", "2", "--"}, "FILE"},
      {TALVO_PNG_TOOL_PATH, {"--bogus"}, "usage: talvo-png"},
      {TALVO_PNG_TOOL_PATH, {"info"}, "usage: talvo-png info"},
      {TALVO_PNG_TOOL_PATH, {"decode", "in.png"}, "usage: talvo-png decode"},
      {TALVO_PNG_TOOL_PATH, {"encode", "in.bmp", "out.png", "--bogus"}, "usage: talvo-png encode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::filesystem::path(c.program).filename().string() + " " + c.arguments.join(' ').toStdString());
    const ProgramRun run = RunWithoutDisplay(c.program, c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // Every usage error is exactly one line on standard error.
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
  }
  // The image tool prefixes its message with its own name before the usage text.
  const ProgramRun bare = RunWithoutDisplay(TALVO_IMAGE_TOOL_PATH, {QStringLiteral("--bogus")});
  EXPECT_TRUE(bare.errors.starts_with("talvo-image-tool: ")) << bare.errors;
  EXPECT_NE(bare.errors.find("usage: talvo-image-tool"), std::string::npos) << bare.errors;
  const ProgramRun none = RunWithoutDisplay(TALVO_PNG_TOOL_PATH, {});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(Lines(none.errors), 1) << none.errors;
}

TEST(CommandLineTest, DoubleDashPassesFilesNamedLikeOptions) {
  test::ScratchDir scratch;
  // A copy of the program, so that its INI file (none) is the scratch folder's.
  const std::filesystem::path program = scratch / "talvo-image-tool";
  std::filesystem::copy_file(TALVO_IMAGE_TOOL_PATH, program);
  // Input files are named like options; "-j3" would otherwise be read as -j with a value.
  test::WriteSolidBmp(scratch / "-a.bmp", 20, 10, 0x336699);
  test::WriteSolidBmp(scratch / "-j3.bmp", 20, 10, 0x336699);

  // "--" ends option parsing, and running in the scratch folder lets the relative names resolve.
  const ProgramRun files = RunWithoutDisplay(program.string(), {"--batch", "--", "-a.bmp", "-j3.bmp"}, scratch.Path());
  EXPECT_EQ(files.exitCode, 0) << files.errors;
  // The batch report goes to standard error, even on success.
  EXPECT_EQ(files.errors, std::string(kReportCaption) + ": " + kAllDoneText + "\n");
  // Each output is a .jpg beside its input, with the same stem.
  EXPECT_TRUE(std::filesystem::exists(scratch / "-a.jpg"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "-j3.jpg"));

  // After "--" even --help is a file, and not a bitmap.
  const ProgramRun help = RunWithoutDisplay(program.string(), {"--batch", "-j", "1", "--", "--help"}, scratch.Path());
  // Status 1 means a file failed, while 2 is kept for usage errors.
  EXPECT_EQ(help.exitCode, 1);
  EXPECT_EQ(help.out, "");
  // A failed file's message starts with its name, and the summary report follows it.
  EXPECT_EQ(help.errors, std::string("--help: ") + kErrorCaption + ": " + kNotBitmapText + "\n" + kReportCaption +
                             ": " + kSomeFailedText + "\n");
}

// The terms an option list names: each option, and a command's name. A term
// is what an entry of the list starts with (in --help, the text of an entry
// line before its description; in a manual page, the line after .TP).
std::set<std::string> TermsIn(const std::string& term) {
  std::set<std::string> terms;
  // Matches one dash or two dashes followed by a letter, or a bare "--", bounded by spaces,
  // commas, brackets or '|'. For example "-h, --help" gives -h and --help, and "[-j N]" gives -j.
  static const QRegularExpression option(
      QStringLiteral("(?:^|[\\s,\\[|])(--?[A-Za-z][A-Za-z0-9-]*|--)(?=[\\s,\\]|]|$)"));
  const QString text = QString::fromStdString(term);
  for (auto match = option.globalMatch(text); match.hasNext();) terms.insert(match.next().captured(1).toStdString());
  // A first word that is not an option is taken as a command name, for example "encode IN OUT"
  // gives encode.
  const QString first = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
  if (!first.startsWith(QLatin1Char('-'))) terms.insert(first.toStdString());
  return terms;
}

std::set<std::string> HelpTerms(const std::string& help) {
  std::set<std::string> terms;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // Entries start two spaces in; their descriptions follow after two or more.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    // The term runs up to the first double space; with none, find gives npos and substr takes the
    // rest of the line. For example "  -j N    jobs" gives "-j N".
    const std::string term = line.substr(2, line.find("  ", 2) - 2);
    terms.merge(TermsIn(term));
  }
  return terms;
}

// A roff line as text: no font macros or escapes, escaped hyphens plain.
std::string ManText(const std::string& roff) {
  static const QRegularExpression fontEscape(QStringLiteral("\\\\f[BIRP]"));
  static const QRegularExpression fontMacro(QStringLiteral("^\\.(?:B|I|BI|BR|IR|RB|RI)\\s+"));
  QString text = QString::fromStdString(roff);
  // Font escapes go first, then the leading macro and the quotes, so '.B "\-\-batch"' ends as
  // "\-\-batch" before hyphens are unescaped to "--batch".
  text.remove(fontEscape).remove(fontMacro).remove(QLatin1Char('"'));
  text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  return text.toStdString();
}

// The entries of the page's option and command lists (not its examples or files).
std::set<std::string> ManTerms(const std::filesystem::path& page) {
  // The English and Japanese pages use different section titles for the same lists.
  static const std::set<std::string> kListSections{".SH OPTIONS", ".SH COMMANDS", ".SH オプション", ".SH コマンド"};
  std::set<std::string> terms;
  std::ifstream in(page);
  bool inList = false;
  bool termNext = false;
  for (std::string line; std::getline(in, line);) {
    // Each .SH line switches the list state, so terms under EXAMPLES or FILES are ignored.
    if (line.starts_with(".SH ")) inList = kListSections.contains(line);
    if (termNext && inList) terms.merge(TermsIn(ManText(line)));
    // Set after the check above, so only the single line that follows .TP is read as a term.
    termNext = line == ".TP";
  }
  return terms;
}

TEST(CommandLineTest, ManualPagesListWhatTheHelpTextsList) {
  struct Case {
    const char* program;
    const char* page;
  };
  const Case cases[] = {
      {TALVO_IMAGE_TOOL_PATH, "talvo-image-tool.1"},
      {TALVO_IMAGE_TOOL_PATH, "talvo-image-tool.ja.1"},
      {TALVO_PNG_TOOL_PATH, "talvo-png.1"},
      {TALVO_PNG_TOOL_PATH, "talvo-png.ja.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::set<std::string> help = HelpTerms(RunWithoutDisplay(c.program, {QStringLiteral("--help")}).out);
    // A lower bound of 5 keeps a help text that parsed to nothing from matching a page that also
    // yields nothing.
    ASSERT_GE(help.size(), 5u);
    const auto page = std::filesystem::path(TALVO_SOURCE_DIR) / "docs" / "man" / c.page;
    ASSERT_TRUE(std::filesystem::exists(page));
    // Set equality fails on a term missing from either side.
    EXPECT_EQ(help, ManTerms(page));
  }
}

}  // namespace
}  // namespace talvo
