#pragma once
// The characters that end a folder's name inside a path.
#include <string_view>

namespace talvo {

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

}  // namespace talvo
