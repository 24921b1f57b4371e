/*
 * Implements the GUI test helpers. A BMP file is built byte by byte with PutLE and written in one
 * go. A timer polls the event loop to act on the first visible modal widget. Two runners start
 * child processes with edited environments, both sharing one sixty-second limit. INI files are
 * read as raw lines grouped under lower-cased section names.
 */
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cctype>
#include <fstream>

#include "support/TestSupport.h"

namespace talvo::test {

namespace {
// Appends the low byte first, for example value 54 with 4 bytes gives 0x36 0x00 0x00 0x00.
void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

constexpr int kPollMs = 10;
constexpr int kRunTimeoutMs = 60000;
}  // namespace

void WriteSolidBmp(const std::filesystem::path& path, int width, int height, std::uint32_t color) {
  // Each BMP row is padded to a multiple of 4 bytes: width 5 gives 15 bytes of pixels, rounded up
  // to 16.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const auto imageBytes = static_cast<std::uint32_t>(rowBytes * height);
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The file size is the 14-byte file header plus the 40-byte info header (54 in all) plus the
  // pixel rows.
  PutLE(out, 54 + imageBytes, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<std::uint32_t>(width), 4);
  // A positive height means rows are stored bottom-up; with one colour everywhere the order does
  // not change the picture.
  PutLE(out, static_cast<std::uint32_t>(height), 4);
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  // Compression 0 means uncompressed pixel rows, and the two zero fields at the end mean no
  // palette.
  PutLE(out, 0, 4);
  PutLE(out, imageBytes, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // BMP stores each pixel as blue, green, red; for 0x336699 that is 0x33 blue, 0x66 green,
      // 0x99 red.
      out.push_back(static_cast<std::uint8_t>(color >> 16));
      out.push_back(static_cast<std::uint8_t>(color >> 8));
      out.push_back(static_cast<std::uint8_t>(color));
    }
    // Zero bytes fill the row up to rowBytes, so that a 5-pixel row gets 1 pad byte.
    out.resize(out.size() + static_cast<std::size_t>(rowBytes - width * 3), 0);
  }
  WriteWholeFile(path, out);
}

// The timer fires through the event loop, so it also runs while a modal dialog's exec() spins its
// own loop; owning it by unique_ptr stops the polling when this object is destroyed.
WhenModalShown::WhenModalShown(std::function<void(QWidget* modal)> action)
    : poll_(std::make_unique<QTimer>()), action_(std::move(action)) {
  poll_->setInterval(kPollMs);
  QObject::connect(poll_.get(), &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    // With no modal widget, or one not yet visible, polling goes on.
    if (modal == nullptr || !modal->isVisible()) return;
    // The timer stops before the action runs, so the action happens once even if it shows another
    // modal or processes events.
    poll_->stop();
    ran_ = true;
    action_(modal);
  });
  poll_->start();
}

WhenModalShown::~WhenModalShown() = default;

ProgramRun RunWithoutDisplay(const std::string& program, const QStringList& arguments,
                             const std::filesystem::path& folder, const QString& platform) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  process.start(QString::fromStdString(program), arguments);
  ProgramRun run;
  // On timeout or a crash the result keeps exitCode -1 and empty outputs.
  if (!process.waitForFinished(kRunTimeoutMs) || process.exitStatus() != QProcess::NormalExit) return run;
  run.exitCode = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

namespace {
constexpr const char* kScaledRunVariable = "TALVO_TEST_SCALED_RUN";
}  // namespace

// Only the variable's presence counts, not its value.
bool InScaledRun() { return qEnvironmentVariableIsSet(kScaledRunVariable); }

void ExpectPassesScaled(int factor) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  ASSERT_NE(test, nullptr);
  // For suite DialogTest and test Scales this gives --gtest_filter=DialogTest.Scales.
  const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Lets the child tell, through InScaledRun, that it is the scaled run.
  environment.insert(QString::fromLatin1(kScaledRunVariable), QStringLiteral("1"));
  QProcess process;
  process.setProcessEnvironment(environment);
  // Standard error is merged into the output so that a failure report shows everything the child
  // printed.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QCoreApplication::applicationFilePath(), {filter});
  ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs)) << "the run at scale " << factor << " did not end";
  const std::string output = process.readAll().toStdString();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(process.exitCode(), 0) << "at scale " << factor << ":\n" << output;
  // A filter that matched nothing would still exit with 0; requiring the one-test pass line
  // catches that.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

std::vector<std::pair<std::string, std::string>> IniEntries(const std::filesystem::path& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  // The file is opened in binary, so a CR before each LF stays and is stripped below; this reads
  // CRLF files too.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines before any section header are given the empty section name.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      std::transform(section.begin(), section.end(), section.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    } else if (!line.empty()) {
      // Every other non-empty line is kept whole, without being split at '='.
      entries.emplace_back(section, line);
    }
  }
  return entries;
}

}  // namespace talvo::test
