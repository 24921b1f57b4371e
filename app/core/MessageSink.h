#pragma once
// Where the pipeline's message boxes go: the window shows them, the batch mode
// and the tests record them.
#include <string>

namespace talvo {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal, OK-only message box without icon: returns when the user closed it.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

}  // namespace talvo
