/*
 * Converts text between UTF-8, Windows code pages and UTF-16 with the Win32 conversion functions,
 * and turns system error codes into English text. Each whole-string conversion first asks the API
 * how long the output will be, sizes a string to exactly that, then converts into it.
 * CheckedLength guards the int lengths the API takes. Utf8FromCodePage decodes one character at a
 * time into UTF-16 and then passes the result through Utf8FromWide.
 */
#include "platform/io/win32/WideText.h"

#include <climits>

#include "platform/Exceptions.h"

namespace talvo {
namespace {

// The Win32 conversion calls take int lengths, so a size above INT_MAX throws instead of being
// truncated.
int CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw Exception("Text is too long");
  return static_cast<int>(size);
}

std::wstring WideFromCodePage(std::string_view text, unsigned codePage) {
  // Empty input returns at once without calling the API.
  if (text.empty()) return {};
  const int length = CheckedLength(text.size());
  // With a null buffer the call only reports the UTF-16 length; the second call fills a string of
  // exactly that size.
  const int needed = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), needed);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return WideFromCodePage(utf8, CP_UTF8); }

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = CheckedLength(wide.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

std::string Utf8FromCodePage(std::string_view text, unsigned codePage) {
  // Windows maps the single bytes that a double-byte code page leaves
  // undefined to C1 controls or the private use area (932: 0x80 to U+0080,
  // 0xA0 and 0xFD to 0xFF to U+F8F0 to U+F8F3); those are undecodable as
  // well. Each character is decoded alone so that one bad byte costs only
  // itself.
  std::wstring wide;
  wide.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Bytes below 0x80 become the same code unit without a call to the API.
    if (lead < 0x80) {
      wide.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    // A lead byte of the code page is decoded together with the byte after it; any other byte is
    // decoded alone.
    const std::size_t length = ::IsDBCSLeadByteEx(codePage, lead) ? 2 : 1;
    wchar_t decoded[2] = {};
    int count = 0;
    // A lead byte at the very end has no trail byte, so count stays 0 and the byte becomes U+FFFD.
    if (i + length <= text.size())
      count =
          ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data() + i, static_cast<int>(length), decoded, 2);
    const bool undefinedSingle =
        length == 1 && count == 1 &&
        ((decoded[0] >= 0x80 && decoded[0] <= 0x9F) || (decoded[0] >= 0xE000 && decoded[0] <= 0xF8FF));
    // Each rejected case yields one U+FFFD and advances a single byte, so a trail byte after a bad
    // lead is tried again as a new character.
    if (count <= 0 || undefinedSingle || (count == 1 && decoded[0] == 0xFFFD)) {
      wide.push_back(0xFFFD);
      ++i;
      continue;
    }
    wide.append(decoded, static_cast<std::size_t>(count));
    i += length;
  }
  return Utf8FromWide(wide);
}

// FormatMessageW allocates the buffer itself, and LocalFree releases it. A code the system cannot
// describe yields "Windows error " followed by its decimal value.
std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "Windows error " + std::to_string(error);
  return Utf8FromWide(text);
}

}  // namespace talvo
