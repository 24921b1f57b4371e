/*
 * Checks FileExtension, ChangeFileExt and HasBitmapExtension on tables of paths. The extension is
 * taken from the last dot of the file name only. ChangeFileExt replaces that extension, or appends
 * the new one when there is none.
 */
#include <gtest/gtest.h>

#include "app/core/FileNames.h"
#include "platform/io/PathSeparators.h"

namespace talvo {
namespace {

TEST(FileNamesTest, ExtensionIsTakenFromTheFileNameOnly) {
  const struct {
    const char* path;
    const char* extension;
    const char* jpegPath;
    // Only an exact lowercase ".bmp" is accepted. Upper or mixed case, a trailing space or extra
    // letters all reject the path. A name that is only ".bmp" counts as all extension, so it
    // becomes "/p/.jpg".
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

// On Windows "\\" ends a folder name as "/" does, so a dot in a folder never
// gives the file an extension; elsewhere "\\" is an ordinary character.
TEST(FileNamesTest, BackslashSeparatesFoldersOnlyWhereTheSystemSaysSo) {
  // When backslash is a separator, "C:\p.d\noext" has no extension and gets ".jpg" appended;
  // otherwise ".d\noext" is read as its extension.
  const bool separates = kPathSeparators.find('\\') != std::string_view::npos;
  const struct {
    const char* path;
    const char* extensionWhenSeparator;
    const char* extensionOtherwise;
    const char* jpegWhenSeparator;
  } cases[] = {
      {"C:\\p.d\\noext", "", ".d\\noext", "C:\\p.d\\noext.jpg"},
      {"C:\\p\\shot.bmp", ".bmp", ".bmp", "C:\\p\\shot.jpg"},
      {"C:\\p.d/sub\\a.b.bmp", ".bmp", ".bmp", "C:\\p.d/sub\\a.b.jpg"},
      {"C:/p.bmp\\x", "", ".bmp\\x", "C:/p.bmp\\x.jpg"},
      {"\\\\server\\share.d\\写真.bmp", ".bmp", ".bmp", "\\\\server\\share.d\\写真.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExtension(c.path), separates ? c.extensionWhenSeparator : c.extensionOtherwise) << c.path;
    // ChangeFileExt is checked only where backslash separates, because the table gives expected
    // paths for that case alone.
    if (separates) {
      EXPECT_EQ(ChangeFileExt(c.path, ".jpg"), c.jpegWhenSeparator) << c.path;
    }
  }
}

}  // namespace
}  // namespace talvo
