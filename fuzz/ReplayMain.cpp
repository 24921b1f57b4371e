// Runs a fuzz target over saved inputs without the fuzzer: every file named on
// the command line, and every file inside each folder named there. A fault
// aborts the program; a path that cannot be read fails it, and so does a run
// that finds no input at all. A path after --optional may be missing (a
// target's regression folder before its first saved crash).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const bool optional = std::string_view(argv[i]) == "--optional" && i + 1 < argc;
    if (optional) ++i;
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (optional && !std::filesystem::exists(path, error)) continue;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (!entry.is_regular_file()) continue;
        ok = RunFile(entry.path()) && ok;
        ++count;
      }
    } else {
      ok = RunFile(path) && ok;
      ++count;
    }
  }
  std::printf("replayed %d inputs\n", count);
  if (count == 0) std::fprintf(stderr, "no inputs found\n");
  return ok && count > 0 ? 0 : 1;
}
