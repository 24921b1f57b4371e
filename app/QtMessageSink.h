#pragma once
// Message boxes for the pipeline: modal, OK only, no icon, owned by the active
// window (or the fallback owner when none is active). A box about one file
// names it beneath its text.
#include <QPointer>
#include <QWidget>

#include "app/core/MessageSink.h"

namespace talvo {

class QtMessageSink : public MessageSink {
 public:
  explicit QtMessageSink(QWidget* fallbackOwner) : fallbackOwner_(fallbackOwner) {}
  void ShowMessage(const std::string& text, const std::string& caption, const std::string& file) override;

 private:
  QPointer<QWidget> fallbackOwner_;
};

}  // namespace talvo
