/*
 * Shows each sink message in an application-modal box with only an OK button; a non-empty file
 * name follows the text after a blank line, and an empty one adds nothing.
 */
#include "app/win32/BoxMessageSink.h"

#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

std::string BoxMessageSink::BoxText(const std::string& text, const std::string& file) {
  return file.empty() ? text : text + "\n\n" + file;
}

void BoxMessageSink::ShowMessage(const std::string& text, const std::string& caption, const std::string& file) {
  ::MessageBoxW(owner_, WideFromUtf8(BoxText(text, file)).c_str(), WideFromUtf8(caption).c_str(), MB_OK | MB_APPLMODAL);
}

}  // namespace talvo::win32
