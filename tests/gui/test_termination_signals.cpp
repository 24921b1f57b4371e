// The program stopped by a signal while it writes pictures: every temporary
// file in progress is removed, and the process ends by that signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/TestTextFile.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

extern char** environ;

namespace talvo {
namespace {

constexpr int kPictureCount = 6;
constexpr auto kWaitLimit = std::chrono::seconds(120);
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Pictures that take a while to save at the strongest PNG compression.
void WritePictures(const std::filesystem::path& folder) {
  const std::vector<std::uint8_t> bmp = test::MakeBmp(1600, 1200, 24, {}, [](int x, int y) {
    const std::uint32_t noise =
        (static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u) >> 29;
    return static_cast<std::uint32_t>(RGBColor((x + noise) & 0xFF, (y + noise) & 0xFF, (x + y) & 0xFF));
  });
  for (int i = 1; i <= kPictureCount; ++i) test::WriteWholeFile(folder / ("p" + std::to_string(i) + ".bmp"), bmp);
}

std::vector<std::string> NamesEndingIn(const std::filesystem::path& folder, const std::string& ending) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().ends_with(ending)) names.push_back(entry.path().filename());
  return names;
}

// A PNG file that was written to its end.
bool EndsWithImageEnd(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = test::ReadWholeFile(path);
  const std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
  return bytes.size() >= 12 && std::equal(iend, iend + 4, bytes.end() - 8);
}

// Starts program with arguments, its output thrown away; returns its id.
pid_t Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? child : -1;
}

// The status a shell reports for the child: its exit code, or 128 + the
// signal that ended it.
int WaitForStatus(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

struct SignalCase {
  const char* name;
  int signal;
  bool window;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminationSignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignalTest, RemovesTemporaryFilesAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  test::ScratchDir scratch;
  // A copy of the program, so that the INI file beside it is this folder's.
  const std::filesystem::path program = scratch / "talvo-image-tool";
  std::filesystem::copy_file(TALVO_IMAGE_TOOL_PATH, program);
  test::WriteText(scratch / "talvo-image-tool.ini", "[save]\nformat=1\nimagequality=1\n");
  WritePictures(scratch.Path());

  std::vector<std::string> arguments;
  if (!c.window) arguments = {"--batch", "-j", "2"};
  for (int i = 1; i <= kPictureCount; ++i) arguments.push_back((scratch / ("p" + std::to_string(i) + ".bmp")).string());
  const pid_t child = Start(program, arguments);
  ASSERT_GT(child, 0);

  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (NamesEndingIn(scratch.Path(), ".tmp").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
  const bool writing = !NamesEndingIn(scratch.Path(), ".tmp").empty();
  ::kill(child, writing ? c.signal : SIGKILL);
  const int status = WaitForStatus(child);
  ASSERT_TRUE(writing) << "no temporary file appeared";

  EXPECT_EQ(status, 128 + c.signal);
  EXPECT_EQ(NamesEndingIn(scratch.Path(), ".tmp"), std::vector<std::string>{});
  for (const std::string& png : NamesEndingIn(scratch.Path(), ".png"))
    EXPECT_TRUE(EndsWithImageEnd(scratch / png)) << png << " is cut short";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminationSignalTest,
    testing::Values(SignalCase{"BatchInterrupt", SIGINT, false}, SignalCase{"BatchTerminate", SIGTERM, false},
                    SignalCase{"BatchHangUp", SIGHUP, false}, SignalCase{"WindowInterrupt", SIGINT, true},
                    SignalCase{"WindowTerminate", SIGTERM, true}, SignalCase{"WindowHangUp", SIGHUP, true}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvo
