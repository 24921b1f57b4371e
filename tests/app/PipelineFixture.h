#pragma once
// Shared pieces of the pipeline tests: a message sink that records, and file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/MessageSink.h"
#include "app/core/Messages.h"
#include "platform/io/Utf8Path.h"
#include "support/TestSupport.h"

namespace talvo::test {

struct Message {
  std::string text;
  std::string caption;
  friend bool operator==(const Message&, const Message&) = default;
  friend void PrintTo(const Message& m, std::ostream* os) { *os << m.caption << ": " << m.text; }
};

class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override {
    if (onShow) onShow(text);
    messages.push_back(Message{text, caption});
    files.push_back(file);
  }
  std::vector<Message> messages;
  // The file each message named, in step with messages ("" for none).
  std::vector<std::string> files;
  // Called before a message is recorded, as if the user looked around while the box was up.
  std::function<void(const std::string& text)> onShow;
};

inline const Message kRefused{kNotBitmapText, kErrorCaption};
inline const Message kFailed{kLoadFailedText, kErrorCaption};
inline const Message kSomeFailed{kSomeFailedText, kReportCaption};
inline const Message kAllDone{kAllDoneText, kReportCaption};

// What a target held before a save that must leave it alone.
inline const std::vector<std::uint8_t> kOldBytes{'o', 'l', 'd', ' ', 'p', 'n', 'g'};

}  // namespace talvo::test
