/*
 * Runs a program to its end with posix_spawnp. stdin reads /dev/null, and stdout and stderr go to
 * two pipes that poll reads together; then the exit status is collected. Descriptor, Pipe and
 * SpawnActions close what they own on every path, throws included. The parent must close its write
 * ends after spawning, or the reads never see end of file.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace talvo::test {
namespace {

// Owns one descriptor; Close sets it to -1, so closing twice, or destroying after Close, does
// nothing.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct PipeEnds {
  int read;
  int write;
};

// Both ends close on exec: the child gets its copy of the write end through
// the dup2 action only, so no other child keeps it open.
PipeEnds NewPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  return {ends[0], ends[1]};
}

class Pipe {
 public:
  // Delegating makes both ends owned as soon as pipe2 returns.
  Pipe() : Pipe(NewPipe()) {}
  Descriptor Read;
  Descriptor Write;

 private:
  explicit Pipe(PipeEnds ends) : Read(ends.read), Write(ends.write) {}
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The caller's environment with each addition replacing a variable of its name.
std::vector<std::string> Environment(const EnvironmentAdditions& additions) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool replaced = false;
    // A match needs the name followed by '=', so an addition PATH replaces PATH=... but not
    // PATHEXT=....
    for (const auto& [name, value] : additions) replaced = replaced || variable.rfind(name + "=", 0) == 0;
    if (!replaced) result.push_back(variable);
  }
  for (const auto& [name, value] : additions) result.push_back(name + "=" + value);
  return result;
}

// The pointers point into texts, which must outlive the result and stay unchanged; the nullptr
// ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Reads both pipes to their ends at once, so that a program filling one
// while the other is waited on cannot block.
void ReadBoth(Descriptor& output, Descriptor& errors, ProgramRun& run) {
  pollfd watched[2] = {{output.Get(), POLLIN, 0}, {errors.Get(), POLLIN, 0}};
  std::string* texts[2] = {&run.Output, &run.Errors};
  int open = 2;
  while (open > 0) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe has fd -1, which poll skips and so does this loop.
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        watched[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentAdditions& additions) {
  Pipe output;
  Pipe errors;
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.Get(), output.Write.Get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.Get(), errors.Write.Get(), STDERR_FILENO);

  std::vector<std::string> argumentTexts{program.string()};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = Environment(additions);
  const std::vector<char*> argv = Pointers(argumentTexts);
  const std::vector<char*> envp = Pointers(environment);
  pid_t child = -1;
  // posix_spawnp searches PATH when the name has no slash, and it returns an error number instead
  // of setting errno.
  const int failure =
      ::posix_spawnp(&child, argumentTexts.front().c_str(), actions.Get(), nullptr, argv.data(), envp.data());
  if (failure != 0) throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(failure));
  // The child has its own copies; while ours stay open the pipes never reach end of file and
  // ReadBoth waits forever.
  output.Write.Close();
  errors.Write.Close();

  ProgramRun run;
  ReadBoth(output.Read, errors.Read, run);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal gives -1; otherwise the result is its exit code, 0 to 255.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string NativeLineEnds(std::string_view text) { return std::string(text); }

}  // namespace talvo::test
