/*
 * Finds a path's extension as the last "." after the last path separator, and builds extension
 * lookup, replacement and the ".bmp" test on that one index.
 */
#include "app/core/FileNames.h"

#include "platform/io/PathSeparators.h"

namespace talvo {
namespace {

constexpr const char* kBitmapExtension = ".bmp";

// Index of the extension's "." in path, or npos when the file name has none.
std::string::size_type ExtensionStart(const std::string& path) {
  const auto nameStart = path.find_last_of(kPathSeparators);
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return std::string::npos;
  // A dot right after the separator still counts, so "dir/.bmp" has the extension ".bmp".
  if (nameStart != std::string::npos && dot < nameStart) return std::string::npos;
  return dot;
}

}  // namespace

std::string FileExtension(const std::string& path) {
  const auto dot = ExtensionStart(path);
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
  const auto dot = ExtensionStart(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

bool HasBitmapExtension(const std::string& path) { return FileExtension(path) == kBitmapExtension; }

}  // namespace talvo
