#pragma once
// File names are UTF-8 strings throughout the program. std::filesystem::path
// built from a plain std::string would read it in the system's narrow code
// page on Windows, so conversions go through char8_t.
#include <filesystem>
#include <string>
#include <string_view>

namespace talvo {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace talvo
