#pragma once
// Scope guards for clean-up that must run however a scope ends.
//
// ScopeExit runs an action that cannot fail. FirstErrorGuard runs one that
// may throw (a final flush, a seek back) without letting it hide the error
// that ended the scope: while an exception is already on its way the
// action's own failure is dropped, so the caller hears the first error;
// after a normal exit the action's failure passes on to the caller.
#include <exception>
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

template <typename Action>
class FirstErrorGuard {
 public:
  explicit FirstErrorGuard(Action action) : action_(std::move(action)) {}
  ~FirstErrorGuard() noexcept(false) {
    if (std::uncaught_exceptions() == exceptionsAtEntry_) {
      action_();
      return;
    }
    try {
      action_();
    } catch (...) {
      // The exception already unwinding this scope is the one to report.
    }
  }
  FirstErrorGuard(const FirstErrorGuard&) = delete;
  FirstErrorGuard& operator=(const FirstErrorGuard&) = delete;

 private:
  Action action_;
  int exceptionsAtEntry_ = std::uncaught_exceptions();
};

}  // namespace talvo
