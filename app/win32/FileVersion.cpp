/*
 * Reads one string entry from a file's version resource. It sizes and loads the whole block, then
 * queries the FileVersion value of a single fixed string table, returning "" at any step that
 * fails.
 */
#include "app/win32/FileVersion.h"

#include <windows.h>

#include <vector>

#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr const wchar_t* kFileVersionEntry = L"\\StringFileInfo\\041103A4\\FileVersion";
}

std::string ResourceFileVersion(const std::string& path) {
  const std::wstring widePath = WideFromUtf8(path);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
  // A size of zero means the file has no version resource or could not be read.
  if (size == 0) return {};
  std::vector<std::byte> block(size);
  if (!::GetFileVersionInfoW(widePath.c_str(), 0, size, block.data())) return {};
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), kFileVersionEntry, &value, &length) || value == nullptr || length == 0) {
    return {};
  }
  // length counts the terminating zero, which some writers leave out.
  std::wstring_view text(static_cast<const wchar_t*>(value), length);
  // The text is cut at the first zero: a length of 6 for the text 1.2.3 plus its terminator leaves
  // the five characters.
  if (const auto end = text.find(L'\0'); end != std::wstring_view::npos) text = text.substr(0, end);
  return Utf8FromWide(text);
}

}  // namespace talvo::win32
