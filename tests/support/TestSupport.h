#pragma once
// Small helpers shared by the test suites: fixture paths and scratch folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talvo::test {

// Folder of checked-in fixtures (tests/data).
std::filesystem::path DataDir();
// The PNG conformance images (tests/data/pngsuite).
std::filesystem::path PngSuiteDir();

// A fresh, empty folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The names of a folder's entries, in UTF-8, sorted.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);
// The temporary files a save leaves in a folder while it writes (".talvo-*").
std::vector<std::filesystem::path> TemporaryFilesIn(const std::filesystem::path& folder);

}  // namespace talvo::test
