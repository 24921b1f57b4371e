#include "app/win32/BoxMessageSink.h"

#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

void BoxMessageSink::ShowMessage(const std::string& text, const std::string& caption) {
  ::MessageBoxW(owner_, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_OK | MB_APPLMODAL);
}

}  // namespace talvo::win32
