/*
 * Converts Shift JIS (CP932) text to UTF-8 with iconv, and tests whether a path exists with
 * access(). When no converter can be opened, the text comes back unchanged.
 */
#include "platform/io/LegacyText.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace talvo {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr const char* kLegacyEncoding = "CP932";

struct IconvCloser {
  void operator()(void* handle) const { ::iconv_close(static_cast<iconv_t>(handle)); }
};

}  // namespace

std::string Utf8FromShiftJis(std::string_view text) {
  iconv_t raw = ::iconv_open("UTF-8", kLegacyEncoding);
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::unique_ptr<void, IconvCloser> converter(raw);

  std::string result;
  // iconv advances a non-const input pointer, so the text is copied into a writable string.
  std::string input(text);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t status = ::iconv(raw, &in, &inLeft, &out, &outLeft);
    result.append(buffer, static_cast<std::size_t>(out - buffer));
    // E2BIG only means the output buffer filled; the loop continues with an empty buffer.
    if (status == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL (a truncated sequence at the end): skip one byte.
      result.append(kReplacementCharacter);
      ++in;
      --inLeft;
      ::iconv(raw, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return result;
}

bool PathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace talvo
