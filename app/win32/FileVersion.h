#pragma once
#include <string>

namespace talvo::win32 {

// The "FileVersion" text of the Japanese, code page 932 string table
// ("041103A4") of the version resource in the file at path (UTF-8); "" when
// the file has no version resource or no such entry.
std::string ResourceFileVersion(const std::string& path);

}  // namespace talvo::win32
