#pragma once
// Runs a clean-up action when the scope ends, normally or by an exception.
// The action must not throw.
#include <utility>

namespace talvo {

template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace talvo
