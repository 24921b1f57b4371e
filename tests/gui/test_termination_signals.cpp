// The program stopped by a signal while it writes pictures: every temporary
// file in progress is removed, and the process ends by that signal. A write
// past the file-size limit is no such signal: it fails and is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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

// A picture of width x height that takes a while to save at the strongest
// PNG compression.
std::vector<std::uint8_t> NoisyBmp(int width, int height) {
  return test::MakeBmp(width, height, 24, {}, [](int x, int y) {
    const std::uint32_t noise =
        (static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u) >> 29;
    return static_cast<std::uint32_t>(RGBColor((x + noise) & 0xFF, (y + noise) & 0xFF, (x + y) & 0xFF));
  });
}

void WritePictures(const std::filesystem::path& folder) {
  const std::vector<std::uint8_t> bmp = NoisyBmp(1600, 1200);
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

// The argument vector that starts program with arguments.
class ArgumentVector {
 public:
  ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& arguments)
      : strings_{program.string()} {
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    for (std::string& argument : strings_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
  }
  char* const* data() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// Starts program with arguments, standard output thrown away, standard error
// sent to errorFd (thrown away too when -1), and every signal at its default
// action, as a shell starts it; returns its id.
pid_t Start(const std::filesystem::path& program, const std::vector<std::string>& arguments, int errorFd = -1) {
  ArgumentVector argv(program, arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errorFd < 0)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t allSignals;
  sigfillset(&allSignals);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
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

// "talvo-image-tool --batch ... 2>&1 >/dev/null | head -n 1": the reader
// goes away after the first error line, and the next line ends the program
// by SIGPIPE while another thread is still saving the large picture.
TEST(ClosedPipe, EndsByTheSignalAndRemovesTheTemporaryFileOfTheSaveInProgress) {
  test::ScratchDir scratch;
  const std::filesystem::path program = scratch / "talvo-image-tool";
  std::filesystem::copy_file(TALVO_IMAGE_TOOL_PATH, program);
  test::WriteText(scratch / "talvo-image-tool.ini", "[save]\nformat=1\nimagequality=1\n");
  test::WriteText(scratch / "bad1.bmp", "not a picture");
  test::WriteText(scratch / "bad2.bmp", "not a picture");
  test::WriteWholeFile(scratch / "mid.bmp", NoisyBmp(1600, 1200));
  test::WriteWholeFile(scratch / "big.bmp", NoisyBmp(3200, 2400));

  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t child = Start(program,
                            {"--batch", "-j", "2", (scratch / "bad1.bmp").string(), (scratch / "mid.bmp").string(),
                             (scratch / "bad2.bmp").string(), (scratch / "big.bmp").string()},
                            pipeFds[1]);
  ::close(pipeFds[1]);
  ASSERT_GT(child, 0);
  // Read the first line, as "head -n 1" does, then go away while both
  // pictures are being saved: bad2.bmp is reported once mid.bmp is done.
  std::string firstLine;
  char c = 0;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') firstLine.push_back(c);
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (NamesEndingIn(scratch.Path(), ".tmp").size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
  const bool bothSaving = NamesEndingIn(scratch.Path(), ".tmp").size() == 2;
  ::close(pipeFds[0]);
  const int status = WaitForStatus(child);

  EXPECT_FALSE(firstLine.empty()) << "bad1.bmp was not reported";
  ASSERT_TRUE(bothSaving) << "the two pictures were not saved at the same time";
  EXPECT_EQ(status, 128 + SIGPIPE);
  EXPECT_FALSE(std::filesystem::exists(scratch / "big.png")) << "the large picture was no longer being saved";
  EXPECT_EQ(NamesEndingIn(scratch.Path(), ".tmp"), std::vector<std::string>{});
}

// Under "ulimit -f", a save that grows past the limit fails like one on a
// full disk: reported, its temporary file removed, the old output kept.
TEST(FileSizeLimit, ASaveBeyondTheLimitIsReportedAndKeepsTheOldOutput) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;  // relative to the scratch folder
  };
  const Case cases[] = {
      {"talvo-image-tool", TALVO_IMAGE_TOOL_PATH, {"--batch", "a.bmp"}},
      {"talvo-png", TALVO_PNG_TOOL_PATH, {"encode", "a.bmp", "a.png"}},
  };
  constexpr rlim_t kLimitBytes = 4096;
  const std::string oldOutput = "old png";
  for (const Case& c : cases) {
    test::ScratchDir scratch;
    const std::filesystem::path program = scratch / c.name;
    std::filesystem::copy_file(c.program, program);
    // The program's settings beside it: save as PNG.
    test::WriteText(scratch / "talvo-image-tool.ini", "[save]\nformat=1\n");
    test::WriteWholeFile(scratch / "a.bmp", NoisyBmp(400, 300));
    test::WriteText(scratch / "a.png", oldOutput);

    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(scratch.Path().c_str()) != 0) ::_exit(126);
      ::signal(SIGXFSZ, SIG_DFL);
      const int errors = ::open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(errors, STDERR_FILENO);
      const rlimit limit{kLimitBytes, kLimitBytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ArgumentVector argv(program, c.arguments);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    const int status = WaitForStatus(child);
    EXPECT_EQ(status, 1) << c.name << (status > 128 ? ": ended by a signal" : "");
    EXPECT_FALSE(test::ReadText(scratch / "errors.txt").empty()) << c.name << ": nothing reported";
    EXPECT_EQ(test::ReadText(scratch / "a.png"), oldOutput) << c.name;
    EXPECT_EQ(NamesEndingIn(scratch.Path(), ".tmp"), std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace talvo
