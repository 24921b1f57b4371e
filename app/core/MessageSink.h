#pragma once
// Where the pipeline's message boxes go: the window shows them, the batch mode
// and the tests record them.
#include <string>

namespace talvo {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal, OK-only message box without icon: returns when the user closed
  // it. file is the path, as given, of the file the message is about, or
  // empty for a message about the whole drop. The caption and text stay as
  // they are; a front end names the file beneath the text (on a line of its
  // own), the batch mode before the caption.
  virtual void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) = 0;
};

}  // namespace talvo
