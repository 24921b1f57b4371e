#pragma once
// The extension rule of dropped and written files: a path's extension is the
// part of its file name (after the last "/", or "\\" on Windows) from the
// last "." to the end.
#include <string>

namespace talvo {

// ".bmp" for "a.b.bmp", "" for "dir.d/name"; the text is kept as it is.
std::string FileExtension(const std::string& path);
// Replaces the extension with extension (which starts with "."), or appends it
// when the name has none.
std::string ChangeFileExt(const std::string& path, const std::string& extension);
// True only for the exact, lower-case ".bmp" extension.
bool HasBitmapExtension(const std::string& path);

}  // namespace talvo
