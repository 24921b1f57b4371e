// Paths that name something other than a file on a disk, as Windows has
// them: a folder, a device (NUL, CON, COM1, and a name such as "nul.jpg" in
// any folder, which the system takes for the device) and a named pipe. Opening
// one fails at once instead of waiting on a console or a pipe, and a save
// never writes a picture to one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/Stream.h"
#include "platform/io/Utf8Path.h"
#include "support/OpenModes.h"
#include "support/TestSupport.h"
#include "support/win32/PipeServer.h"

namespace talvo {
namespace {

using test::PipeServer;

// A bare device name is resolved against the current folder, where a save
// would put its temporary file: the scratch folder for the test's length.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path old_;
};

struct KindCase {
  const char* what;
  const char* reason;  // why a save refuses it
  // The path, given a scratch folder and the pipe's name.
  std::filesystem::path (*path)(const test::ScratchDir& dir, const PipeServer& pipe);
};

const KindCase kKinds[] = {
    {"a folder", "Is a directory",
     [](const test::ScratchDir& dir, const PipeServer&) {
       std::filesystem::create_directory(dir / "folder.jpg");
       return dir / "folder.jpg";
     }},
    {"NUL", "Not a regular file",
     [](const test::ScratchDir&, const PipeServer&) { return std::filesystem::path(L"NUL"); }},
    {"CON", "Not a regular file",
     [](const test::ScratchDir&, const PipeServer&) { return std::filesystem::path(L"CON"); }},
    {"COM1", "Not a regular file",
     [](const test::ScratchDir&, const PipeServer&) { return std::filesystem::path(L"COM1"); }},
    {"nul.jpg in a folder", "Not a regular file",
     [](const test::ScratchDir& dir, const PipeServer&) { return dir / "nul.jpg"; }},
    {"Con.Bmp in a folder", "Not a regular file",
     [](const test::ScratchDir& dir, const PipeServer&) { return dir / "Con.Bmp"; }},
    {"a named pipe", "Not a regular file",
     [](const test::ScratchDir&, const PipeServer& pipe) { return std::filesystem::path(pipe.Name()); }},
};

TEST(FileKindsOnWindows, OpeningOneFailsAtOnce) {
  for (const KindCase& kind : kKinds) {
    for (const test::OpenModeCase& m : test::kOpenModes) {
      test::ScratchDir dir;
      PipeServer pipe;
      ASSERT_TRUE(pipe.Created());
      const ScopedCurrentFolder inScratch(dir.Path());
      const std::string path = Utf8FromPath(kind.path(dir, pipe));
      const std::vector<std::string> before = test::FileNamesIn(dir.Path());
      try {
        TFileStream stream(path, m.mode);
        ADD_FAILURE() << kind.what << ", " << m.name << ": opened";
      } catch (const EFOpenError& error) {
        EXPECT_NE(m.mode, TFileStream::Mode::Create) << kind.what << ": " << error.what();
        EXPECT_TRUE(std::string(error.what()).starts_with("Cannot open file \"" + path + "\". ")) << error.what();
      } catch (const EFCreateError& error) {
        EXPECT_EQ(m.mode, TFileStream::Mode::Create) << kind.what << ": " << error.what();
        EXPECT_TRUE(std::string(error.what()).starts_with("Cannot create file \"" + path + "\". ")) << error.what();
      }
      EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << kind.what << ", " << m.name;
    }
  }
}

TEST(FileKindsOnWindows, ASaveNeverWritesToOne) {
  for (const KindCase& kind : kKinds) {
    test::ScratchDir dir;
    PipeServer pipe;
    ASSERT_TRUE(pipe.Created());
    const ScopedCurrentFolder inScratch(dir.Path());
    const std::string path = Utf8FromPath(kind.path(dir, pipe));
    const std::vector<std::string> before = test::FileNamesIn(dir.Path());
    bool wrote = false;
    try {
      WriteFileAtomically(path, [&](TStream& out) {
        wrote = true;
        out.WriteBuffer("new", 3);
      });
      ADD_FAILURE() << kind.what << ": the save succeeded";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". " + kind.reason) << kind.what;
    }
    EXPECT_FALSE(wrote) << kind.what << ": refused only after writing";
    EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << kind.what;
  }
}

// The device check looks at names only: an ordinary file whose name merely
// starts like a device's is saved as any other.
TEST(FileKindsOnWindows, NamesThatOnlyResembleADeviceAreOrdinaryFiles) {
  for (const char* name : {"nul_.jpg", "console.jpg", "com10x.jpg", "pipe.jpg"}) {
    test::ScratchDir dir;
    const std::string path = Utf8FromPath(dir / name);
    WriteFileAtomically(path, [](TStream& out) { out.WriteBuffer("new", 3); });
    EXPECT_EQ(test::ReadWholeFile(dir / name), (std::vector<std::uint8_t>{'n', 'e', 'w'})) << name;
  }
}

}  // namespace
}  // namespace talvo
