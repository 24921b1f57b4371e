#pragma once
// The files of a shell drop.
// windows.h first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

namespace talvo::win32 {

// The paths of drop (UTF-8) in the shell's order. Does not release drop.
std::vector<std::string> DroppedPaths(HDROP drop);

// Releases a drop handle when the scope ends.
class DropScope {
 public:
  explicit DropScope(HDROP drop) : drop_(drop) {}
  ~DropScope() { ::DragFinish(drop_); }
  DropScope(const DropScope&) = delete;
  DropScope& operator=(const DropScope&) = delete;

 private:
  HDROP drop_;
};

}  // namespace talvo::win32
