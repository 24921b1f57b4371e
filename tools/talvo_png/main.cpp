#include <cstdio>
#include <string>

#include "Commands.h"

namespace {

constexpr const char* kUsage =
    "usage: talvo-png info IN.png\n"
    "       talvo-png decode IN.png OUT.bmp [--mask MASK.bmp]\n"
    "       talvo-png encode IN.bmp OUT.png [--level N] [--filter 0..5] [--interlace] [--gray]\n"
    "                        [--mask MASK.bmp] [--idat-size N]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  const talvo::tool::Arguments args(argv + 2, argv + argc);
  if (command == "info") return talvo::tool::RunInfo(args);
  if (command == "decode") return talvo::tool::RunDecode(args);
  if (command == "encode") return talvo::tool::RunEncode(args);
  std::fputs(kUsage, stderr);
  return 2;
}
