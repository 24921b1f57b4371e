/*
 * Gives the tests their data folders, a scratch folder that deletes itself, whole-file reads and
 * writes, and folder listings. ScratchDir picks a fresh random name under the system temporary
 * folder and removes the whole tree when destroyed. The file helpers throw std::runtime_error when
 * opening or writing fails.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/io/Utf8Path.h"

namespace talvo::test {

// Both folders come from macros fixed when the tests are compiled.
std::filesystem::path DataDir() { return TALVO_TEST_DATA_DIR; }
std::filesystem::path PngSuiteDir() { return TALVO_PNGSUITE_DIR; }

ScratchDir::ScratchDir() {
  std::random_device rd;
  // create_directory answers false when the name already exists, so a clash just tries two new
  // random numbers, at most 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate =
        std::filesystem::temp_directory_path() / ("talvo-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // trunc replaces any earlier contents, and the stream state is checked only after the write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(Utf8FromPath(entry.path().filename()));
  // Sorted, because directory_iterator gives no fixed order.
  std::ranges::sort(names);
  return names;
}

std::vector<std::filesystem::path> TemporaryFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (Utf8FromPath(entry.path().filename()).starts_with(".talvo-")) found.push_back(entry.path());
  return found;
}

}  // namespace talvo::test
