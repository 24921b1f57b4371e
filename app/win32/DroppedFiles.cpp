#include "app/win32/DroppedFiles.h"

#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr UINT kCountQuery = 0xFFFFFFFF;
}

std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, kCountQuery, nullptr, 0);
  paths.reserve(count);
  for (UINT i = 0; i < count; ++i) {
    // The length excludes the terminating zero; long paths have no fixed limit.
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    const UINT copied = ::DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    paths.push_back(Utf8FromWide(path));
  }
  return paths;
}

}  // namespace talvo::win32
