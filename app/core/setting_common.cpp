#include "app/core/setting_common.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

#ifndef TALVO_FILE_VERSION
#error "TALVO_FILE_VERSION must be defined by the build"
#endif

namespace talvo {
namespace {

// The version record embedded in every program that links this file: a
// marker, the key, a zero byte, the value, a zero byte. The query below finds
// it in the executable file by the marker and key.
#define TALVO_VERSION_MARKER "\x7FTalvoVersionRecord\x01StringFileInfo\\041103A4\\"
#define TALVO_VERSION_KEY "FileVersion"
[[gnu::used]] constexpr char kVersionRecord[] = TALVO_VERSION_MARKER TALVO_VERSION_KEY "\0" TALVO_FILE_VERSION;
#undef TALVO_VERSION_MARKER
#undef TALVO_VERSION_KEY

// Length of marker and key, and of the value, in kVersionRecord.
constexpr std::size_t kNeedleLength = std::char_traits<char>::length(kVersionRecord) + 1;
constexpr std::size_t kMaxValueLength = 64;
constexpr std::size_t kChunkSize = 64 * 1024;

// The search text must not appear as one piece anywhere but in the record, or
// the query could find its own copy first. It is therefore derived from the
// record at run time through a key the compiler cannot see.
std::string VersionNeedle() {
  static volatile unsigned char scramble = 0x5A;
  std::string needle(kNeedleLength, '\0');
  for (std::size_t i = 0; i < kNeedleLength; ++i) {
    // Two separate reads of the volatile key: their results cannot be assumed equal.
    const auto hidden = static_cast<unsigned char>(static_cast<unsigned char>(kVersionRecord[i]) ^ scramble);
    needle[i] = static_cast<char>(hidden ^ scramble);
  }
  return needle;
}

}  // namespace

std::string QueryFileVersion(const std::string& exePath) {
  std::ifstream file(exePath, std::ios::binary);
  if (!file) return {};
  const std::string needle = VersionNeedle();

  // Scans the file in chunks; each chunk keeps the tail of the one before so
  // that a record split across two reads is still found whole.
  std::vector<char> window;
  std::array<char, kChunkSize> chunk{};
  const std::size_t keep = needle.size() + kMaxValueLength;
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) break;
    window.insert(window.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));

    auto found = std::search(window.begin(), window.end(), needle.begin(), needle.end());
    if (found != window.end()) {
      // Make sure the value and its terminating zero are in the window.
      const auto valueStart = static_cast<std::size_t>(found - window.begin()) + needle.size();
      while (window.size() < valueStart + kMaxValueLength + 1 && file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        window.insert(window.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(file.gcount()));
      }
      const auto begin = window.begin() + static_cast<std::ptrdiff_t>(valueStart);
      const auto limit =
          window.begin() + static_cast<std::ptrdiff_t>(std::min(window.size(), valueStart + kMaxValueLength + 1));
      const auto end = std::find(begin, limit, '\0');
      if (end == limit) return {};
      return std::string(begin, end);
    }
    if (window.size() > keep) window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
  }
  return {};
}

}  // namespace talvo
