// Stopping a drop while it runs: the file in hand leaves no output, the rest
// are skipped, and the summary says that not everything was converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::FileNamesIn;
using test::kAllDone;
using test::kSomeFailed;
using test::Message;
using test::RecordingSink;
using test::ScratchDir;

const std::vector<std::uint8_t> kOldOutput{'o', 'l', 'd'};

// Something in the folder that the test did not put there: the temporary
// file of a save in progress.
bool HasStrangerIn(const std::filesystem::path& folder, const std::vector<std::string>& known) {
  const auto names = FileNamesIn(folder);
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return std::find(known.begin(), known.end(), name) == known.end();
  });
}

struct CancelCase {
  const char* when;
  std::int32_t format;
  // Decides, at each progress report, whether the user cancels now; number
  // is the file in hand, from 1.
  std::function<bool(const std::filesystem::path& folder, int number, int percent)> cancelNow;
  std::vector<std::string> filesAfter;
  Message summary;
};

TEST(DropCancelTest, CancellingAbandonsTheFileInHandAndSkipsTheRest) {
  const CancelCase cases[] = {
      {"before the first file is opened",
       0,
       [](auto&, int, int) { return true; },
       {"a.bmp", "b.bmp", "b.jpg", "b.png", "c.bmp"},
       kSomeFailed},
      {"while the first file loads",
       0,
       [](auto&, int number, int percent) { return number == 1 && percent > 0; },
       {"a.bmp", "b.bmp", "b.jpg", "b.png", "c.bmp"},
       kSomeFailed},
      {"while the second file's PNG is written",
       1,
       [](const std::filesystem::path& folder, int number, int) {
         return number == 2 && HasStrangerIn(folder, {"a.bmp", "a.png", "b.bmp", "b.jpg", "b.png", "c.bmp"});
       },
       {"a.bmp", "a.png", "b.bmp", "b.jpg", "b.png", "c.bmp"},
       kSomeFailed},
      {"after the last file",
       0,
       [](const std::filesystem::path& folder, int number, int) {
         return number == 3 && std::filesystem::exists(folder / "c.jpg");
       },
       {"a.bmp", "a.jpg", "b.bmp", "b.jpg", "b.png", "c.bmp", "c.jpg"},
       kAllDone},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.when);
    ScratchDir dir;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
      test::WriteWholeFile(dir / name, test::MakeSolidBmp24(300, 200, RGBColor(40, 90, 160)));
    }
    // Outputs of an earlier run, which a stopped save must leave alone.
    test::WriteWholeFile(dir / "b.png", kOldOutput);
    test::WriteWholeFile(dir / "b.jpg", kOldOutput);

    KirrunSetting setting;
    setting.format = c.format;
    RecordingSink sink;
    DropPipeline pipeline(setting, sink);
    bool asked = false;
    pipeline.OnProgress = [&](int number, int, const std::string&, int percent) {
      if (!asked && c.cancelNow(dir.Path(), number, percent)) {
        asked = true;
        pipeline.Cancel();
      }
    };
    pipeline.DropFiles({(dir / "a.bmp").string(), (dir / "b.bmp").string(), (dir / "c.bmp").string()});

    EXPECT_TRUE(asked);
    EXPECT_EQ(FileNamesIn(dir.Path()), c.filesAfter);
    EXPECT_EQ(sink.messages, std::vector<Message>{c.summary}) << "a stopped file shows no error box";
    EXPECT_EQ(test::ReadWholeFile(dir / "b.png"), kOldOutput);
    if (c.summary == kSomeFailed) {
      EXPECT_EQ(test::ReadWholeFile(dir / "b.jpg"), kOldOutput);
    }

    // The next drop starts afresh.
    pipeline.OnProgress = nullptr;
    sink.messages.clear();
    pipeline.DropFiles({(dir / "c.bmp").string()});
    EXPECT_EQ(sink.messages, std::vector<Message>{kAllDone});
    EXPECT_FALSE(pipeline.had_error());
  }
}

}  // namespace
}  // namespace talvo
