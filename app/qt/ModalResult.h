#pragma once
// Results a dialog ends its modal loop with.

namespace talvo {

inline constexpr int kModalResultOk = 1;
inline constexpr int kModalResultCancel = 2;

}  // namespace talvo
