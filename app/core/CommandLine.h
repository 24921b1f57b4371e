#pragma once
// The program's command line, read before anything touches a display:
//   talvo-image-tool [--] [FILE...]
//   talvo-image-tool --batch [-j N] [--] FILE...
//   talvo-image-tool --help | --version
// Options and files may come in any order until "--"; everything after it is
// a file, even a name that starts with "-".
#include <string>
#include <vector>

namespace talvo {

struct CommandLine {
  enum class Action { Window, Batch, Help, Version, UsageError };
  Action action = Action::Window;
  std::vector<std::string> paths;
  // The -j value as given (checked by the batch mode); empty when not given.
  std::string jobs;
  // For UsageError: what was wrong, in a few words.
  std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The arguments that RunBatch takes for a parsed --batch command line: the
// job count always first, so that no file name can pass for it.
std::vector<std::string> BatchArguments(const CommandLine& line);

}  // namespace talvo
