// Logging off or shutting down while a file is being written: the main window
// removes the temporary files before the session ends the process. A program
// of its own, since no file may be registered after that removal.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "app/win32/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/TemporaryFiles.h"
#include "support/TestSupport.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

TEST(EndSessionTest, EndingTheSessionRemovesTheTemporaryFilesBeingWritten) {
  ScratchDir scratch;
  win32::TForm1 form(ExecutablePath(), Utf8FromPath(scratch.Path() / "talvo-image-tool.ini"));
  const std::filesystem::path busy = scratch.Path() / PathFromUtf8(".talvo-0000beef.tmp");
  const std::filesystem::path kept = scratch.Path() / PathFromUtf8("写真.jpg");
  RegisteredTemporaryFile registered(busy.wstring());
  WriteWholeFile(busy, {'h', 'a', 'l', 'f'});
  WriteWholeFile(kept, {'o', 'l', 'd'});

  // A session that goes on (the user cancelled the log-off) leaves it alone.
  ::SendMessageW(form.Handle(), WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(std::filesystem::exists(busy));

  ::SendMessageW(form.Handle(), WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(std::filesystem::exists(busy));
  EXPECT_TRUE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace talvo::test
