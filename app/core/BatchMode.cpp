/*
 * Runs the conversion pipeline without a window: an optional leading job count is parsed, settings
 * come from the INI file, and messages become lines on err. With one job or one path, a single
 * DropPipeline handles the whole drop. Otherwise worker threads claim files through a shared
 * counter, each file with its own pipeline and HeldMessageSink, and a mutex-guarded cursor writes
 * the held messages out in path order before the summary.
 */
#include "app/core/BatchMode.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/core/DropPipeline.h"
#include "app/core/MessageSink.h"
#include "app/core/SettingsStore.h"

namespace talvo {
namespace {

// Each message box becomes one line: caption, colon, space, text; a message
// about one file starts with that file's path as given, a colon and a space.
class StreamMessageSink : public MessageSink {
 public:
  explicit StreamMessageSink(std::ostream& out) : out_(out) {}
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override {
    if (!file.empty()) out_ << file << ": ";
    out_ << caption << ": " << text << '\n' << std::flush;
  }

 private:
  std::ostream& out_;
};

// Keeps one file's messages until the files before it have shown theirs.
class HeldMessageSink : public MessageSink {
 public:
  struct Message {
    std::string text;
    std::string caption;
    std::string file;
  };
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override {
    messages.push_back({text, caption, file});
  }
  std::vector<Message> messages;
};

struct BatchArguments {
  unsigned jobs = 1;
  std::vector<std::string> paths;
};

std::optional<unsigned> ParseJobs(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text, overflow and zero are all refused, so "4x", "" and "0" give nullopt.
  if (error != std::errc{} || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

std::optional<BatchArguments> ParseArguments(const std::vector<std::string>& arguments) {
  BatchArguments parsed;
  // hardware_concurrency may report 0, so the default is at least one job.
  parsed.jobs = std::max(1u, std::thread::hardware_concurrency());
  auto first = arguments.begin();
  if (first != arguments.end() && first->starts_with(kJobsOption)) {
    std::string count = first->substr(std::char_traits<char>::length(kJobsOption));
    if (count.empty()) {
      // A bare "-j" takes the next argument as its count; with nothing after it the arguments are
      // bad.
      if (++first == arguments.end()) return std::nullopt;
      count = *first;
    }
    const auto jobs = ParseJobs(count);
    if (!jobs) return std::nullopt;
    parsed.jobs = *jobs;
    ++first;
  }
  parsed.paths.assign(first, arguments.end());
  return parsed;
}

// Converts the paths on `jobs` threads, each with its own pipeline; a file's
// messages are shown once every file before it has shown its own.
bool ConvertInParallel(const std::vector<std::string>& paths, unsigned jobs, const KirrunSetting& setting,
                       MessageSink& out) {
  std::vector<std::optional<HeldMessageSink>> finished(paths.size());
  std::atomic<std::size_t> nextFile{0};
  std::atomic<bool> anyFailed{false};
  std::mutex showing;
  std::size_t nextToShow = 0;
  auto work = [&] {
    // Each claim takes a fresh index; once the counter passes the last path, every thread's loop
    // ends.
    for (std::size_t i = nextFile++; i < paths.size(); i = nextFile++) {
      HeldMessageSink held;
      DropPipeline pipeline(setting, held);
      if (!pipeline.ConvertFile(paths[i])) anyFailed = true;
      const std::scoped_lock lock(showing);
      finished[i] = std::move(held);
      // Flushes each consecutive finished file from the cursor on; with files 0 and 2 done, file 0
      // is shown and the loop stops at 1, and whichever thread finishes file 1 then shows 1 and 2.
      for (; nextToShow < paths.size() && finished[nextToShow]; ++nextToShow) {
        for (const auto& [text, caption, file] : finished[nextToShow]->messages) out.ShowMessage(text, caption, file);
        finished[nextToShow].reset();
      }
    }
  };
  {
    // The jthreads join when this block ends, so anyFailed and every message are final at the
    // return.
    std::vector<std::jthread> workers;
    // The calling thread works too, so one thread fewer is started than min(jobs, paths): 4 jobs
    // with 3 paths start 2 workers.
    for (unsigned i = 1; i < std::min<std::size_t>(jobs, paths.size()); ++i) workers.emplace_back(work);
    work();
  }
  return anyFailed;
}

}  // namespace

int RunBatch(const std::vector<std::string>& arguments, const std::string& iniPath, std::ostream& err) {
  const auto parsed = ParseArguments(arguments);
  if (!parsed) {
    err << kJobsOptionError << '\n';
    return 2;
  }
  KirrunSetting setting;
  LoadSettings(iniPath, setting);
  StreamMessageSink sink(err);
  // DropFiles shows the summary itself; the parallel branch shows it below once all files are
  // done.
  if (parsed->jobs <= 1 || parsed->paths.size() <= 1) {
    DropPipeline pipeline(setting, sink);
    pipeline.DropFiles(parsed->paths);
    return pipeline.had_error() ? 1 : 0;
  }
  const bool anyFailed = ConvertInParallel(parsed->paths, parsed->jobs, setting, sink);
  ShowDropSummary(sink, anyFailed);
  return anyFailed ? 1 : 0;
}

}  // namespace talvo
