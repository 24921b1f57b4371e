#include <gtest/gtest.h>

#include "app/core/FileNames.h"

namespace talvo {
namespace {

TEST(FileNamesTest, ExtensionIsTakenFromTheFileNameOnly) {
  const struct {
    const char* path;
    const char* extension;
    const char* jpegPath;
    bool accepted;
  } cases[] = {
      {"/p/shot.bmp", ".bmp", "/p/shot.jpg", true},
      {"/p/a.b.bmp", ".bmp", "/p/a.b.jpg", true},
      {"/p/SHOT.BMP", ".BMP", "/p/SHOT.jpg", false},
      {"/p/shot.Bmp", ".Bmp", "/p/shot.jpg", false},
      {"/p/shot.bmp ", ".bmp ", "/p/shot.jpg", false},
      {"/p/shot.bmpx", ".bmpx", "/p/shot.jpg", false},
      {"/p/noext", "", "/p/noext.jpg", false},
      {"/p.bmp/noext", "", "/p.bmp/noext.jpg", false},
      {"/p/.bmp", ".bmp", "/p/.jpg", true},
      {"/p/trailing.", ".", "/p/trailing.jpg", false},
      {"shot.bmp", ".bmp", "shot.jpg", true},
      {"", "", ".jpg", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".jpg"), c.jpegPath) << c.path;
    EXPECT_EQ(HasBitmapExtension(c.path), c.accepted) << c.path;
  }
}

}  // namespace
}  // namespace talvo
