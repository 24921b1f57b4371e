/*
 * Turns the raw arguments into one action, its paths and the -j text as given, scanning left to
 * right so options and files may mix until "--". Help and version return at once and ignore what
 * follows; an unknown option or a -j without --batch yields UsageError with a short reason.
 * BatchArguments then rebuilds the list that RunBatch parses, job count first.
 */
#include "app/core/CommandLine.h"

#include <algorithm>
#include <thread>

#include "app/core/BatchMode.h"

namespace talvo {

namespace {
constexpr const char* kBatchOption = "--batch";
constexpr const char* kHelpOption = "--help";
constexpr const char* kShortHelpOption = "-h";
constexpr const char* kVersionOption = "--version";
constexpr const char* kEndOfOptions = "--";

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.error = std::move(error);
  return line;
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool batch = false;
  bool jobsGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is a file name like any other.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      line.paths.push_back(argument);
    } else if (argument == kEndOfOptions) {
      optionsEnded = true;
    } else if (argument == kHelpOption || argument == kShortHelpOption) {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (argument == kVersionOption) {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (argument == kBatchOption) {
      batch = true;
    } else if (argument.starts_with(kJobsOption)) {
      std::string count = argument.substr(std::char_traits<char>::length(kJobsOption));
      if (count.empty()) {
        // Otherwise the next argument is the count whatever it looks like: "-j --batch" takes
        // "--batch" as the count, left for the batch mode to refuse.
        if (i + 1 == arguments.size()) return UsageError("-j needs a number");
        count = arguments[++i];
      }
      line.jobs = count;
      jobsGiven = true;
    } else {
      return UsageError("unknown option '" + argument + "'");
    }
  }
  // Checked after the loop because -j may come before --batch.
  if (jobsGiven && !batch) return UsageError("-j goes only with --batch");
  if (batch && line.paths.empty()) return UsageError("--batch needs at least one FILE");
  line.action = batch ? CommandLine::Action::Batch : CommandLine::Action::Window;
  return line;
}

std::vector<std::string> BatchArguments(const CommandLine& line) {
  // Without -j, as many files at once as there are processors.
  const std::string jobs =
      line.jobs.empty() ? std::to_string(std::max(1u, std::thread::hardware_concurrency())) : line.jobs;
  // The count is its own element, which RunBatch's parser reads as the argument after a bare "-j".
  std::vector<std::string> arguments{kJobsOption, jobs};
  arguments.insert(arguments.end(), line.paths.begin(), line.paths.end());
  return arguments;
}

}  // namespace talvo
