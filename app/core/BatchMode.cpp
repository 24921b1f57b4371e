#include "app/core/BatchMode.h"

#include "app/core/DropPipeline.h"
#include "app/core/MessageSink.h"
#include "app/core/SettingsStore.h"

namespace talvo {
namespace {

// Each message box becomes one line: caption, colon, space, text.
class StreamMessageSink : public MessageSink {
 public:
  explicit StreamMessageSink(std::ostream& out) : out_(out) {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    out_ << caption << ": " << text << '\n' << std::flush;
  }

 private:
  std::ostream& out_;
};

}  // namespace

int RunBatch(const std::vector<std::string>& paths, const std::string& iniPath, std::ostream& err) {
  KirrunSetting setting;
  LoadSettings(iniPath, setting);
  StreamMessageSink sink(err);
  DropPipeline pipeline(setting, sink);
  pipeline.DropFiles(paths);
  return pipeline.had_error() ? 1 : 0;
}

}  // namespace talvo
