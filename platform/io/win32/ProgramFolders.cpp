#include "platform/io/ProgramFolders.h"

#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <array>
#include <random>
#include <string>
#include <system_error>

namespace talvo {
namespace {

std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw)) && raw != nullptr) result = raw;
  ::CoTaskMemFree(raw);
  return result;
}

std::filesystem::path Canonical(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path result = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? std::filesystem::path() : result;
}

// Whether inner is folder or lies below it; Windows compares names without case.
bool IsInside(const std::filesystem::path& inner, const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  const std::wstring a = inner.wstring(), b = folder.wstring();
  if (a.size() < b.size()) return false;
  if (::CompareStringOrdinal(a.c_str(), static_cast<int>(b.size()), b.c_str(), static_cast<int>(b.size()), TRUE) !=
      CSTR_EQUAL)
    return false;
  return a.size() == b.size() || a[b.size()] == L'\\' || b.back() == L'\\';
}

}  // namespace

std::filesystem::path UserConfigFolder() { return KnownFolder(FOLDERID_RoamingAppData); }

bool IsSystemProgramFolder(const std::filesystem::path& folder) {
  const std::filesystem::path resolved = Canonical(folder);
  if (resolved.empty()) return false;
  const std::array<std::filesystem::path, 3> roots = {
      KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86), KnownFolder(FOLDERID_Windows)};
  for (const auto& root : roots)
    if (IsInside(resolved, Canonical(root))) return true;
  return false;
}

bool FolderIsWritable(const std::filesystem::path& folder) {
  // Access rights on Windows are a matter of ACLs, which only an attempt
  // answers reliably: create a file that is deleted as soon as it is closed.
  std::random_device random;
  const std::filesystem::path probe = folder / (L".talvo-probe-" + std::to_wstring(random()) + L".tmp");
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace talvo
