#pragma once
// Whole text files for the INI tests, as bytes exactly (no line-end changes).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace talvo::test {

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace talvo::test
