#pragma once
// The message sink of the window: a modal MessageBoxW, OK only, no icon.
#include <windows.h>

#include <functional>
#include <string>

#include "app/core/MessageSink.h"

namespace talvo::win32 {

class BoxMessageSink : public MessageSink {
 public:
  // owner: the window the boxes are modal to (may be nullptr).
  explicit BoxMessageSink(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  // The file, when there is one, shows after a blank line beneath the text.
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override;
  // The box's text for text about file.
  static std::string BoxText(const std::string& text, const std::string& file);

 private:
  HWND owner_;
};

// Forwards each message to another sink, after running beforeEach (the drop
// closes its progress window there, so that no box opens behind it).
class SinkWithPrelude : public MessageSink {
 public:
  SinkWithPrelude(MessageSink& target, std::function<void()> beforeEach)
      : target_(target), beforeEach_(std::move(beforeEach)) {}
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override {
    if (beforeEach_) beforeEach_();
    target_.ShowMessage(text, caption, file);
  }

 private:
  MessageSink& target_;
  std::function<void()> beforeEach_;
};

}  // namespace talvo::win32
