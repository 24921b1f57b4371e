#include "platform/io/ProgramArguments.h"

// windows.h first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <memory>

#include "platform/io/win32/WideText.h"

namespace talvo {

namespace {
struct FreeLocal {
  void operator()(wchar_t** memory) const { ::LocalFree(memory); }
};
}  // namespace

std::vector<std::string> ProgramArguments(int, const char* const*) {
  int count = 0;
  const std::unique_ptr<wchar_t*, FreeLocal> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> result;
  for (int i = 1; arguments && i < count; ++i) result.push_back(Utf8FromWide(arguments.get()[i]));
  return result;
}

}  // namespace talvo
