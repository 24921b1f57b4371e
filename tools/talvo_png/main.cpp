/*
 * Sets up the handlers for temporary files and the file-size-limit signal, then reads the first
 * argument: nothing gives the one-line usage and status 2, help and version print to standard
 * output and exit 0. Any other first argument is a command name; the rest of the line goes to
 * RunInfo, RunDecode or RunEncode, whose status becomes the exit status. An unknown name gets the
 * one-line usage and status 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/io/ProgramArguments.h"
#include "platform/io/TemporaryFileRegistry.h"

namespace {

constexpr const char* kProgramName = "talvo-png";

// What a command line it cannot use gets on standard error: one line.
constexpr const char* kUsageLine = "usage: talvo-png info|decode|encode ARGUMENTS... (see talvo-png --help)\n";

constexpr const char* kUsage =
    "usage: talvo-png info IN.png\n"
    "       talvo-png decode IN.png OUT.bmp [--mask MASK.bmp]\n"
    "       talvo-png encode IN.bmp OUT.png [--level N] [--filter 0..5] [--interlace] [--gray]\n"
    "                        [--mask MASK.bmp] [--idat-size N]\n"
    "       talvo-png --help | --version\n";

// Kept in step with docs/man/talvo-png.1.
constexpr const char* kHelpDetails =
    "\n"
    "Reads and writes PNG files with the codec of Talvo Image Tool.\n"
    "\n"
    "Commands:\n"
    "  info IN.png    print the image's header and ancillary data as key=value\n"
    "                 lines: width, height, bitdepth, colortype, interlace,\n"
    "                 hasalpha, transparent, background, gamma, comment\n"
    "  decode IN.png OUT.bmp\n"
    "                 write the decoded picture as a BMP file in its own pixel\n"
    "                 format\n"
    "  encode IN.bmp OUT.png\n"
    "                 write a BMP picture as a PNG file\n"
    "\n"
    "Options:\n"
    "  --mask MASK.bmp\n"
    "                 decode: also write the alpha mask (255 - alpha) as an\n"
    "                 8-bit grey BMP, when the image has one; encode: take the\n"
    "                 alpha from such a mask of the image's size\n"
    "  --level N      encode: zlib compression level 0 to 9 (default: zlib's)\n"
    "  --filter 0..5  encode: row filter: 0 adaptive, 1 none (default), 2 sub,\n"
    "                 3 up, 4 average, 5 Paeth\n"
    "  --interlace    encode: write Adam7 interlaced rows\n"
    "  --gray         encode: write grey levels instead of colours\n"
    "  --idat-size N  encode: bytes of image data per chunk, 256 to 100000\n"
    "                 (default 32768)\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the program name and version and exit\n"
    "\n"
    "Exit status 0 on success; 1 when the command failed (one line on standard\n"
    "error, no output file left behind); 2 for a command line it cannot use.\n";

}  // namespace

int main(int argc, char** argv) {
  // Both set-up calls come before dispatch, so they are in effect while any command runs.
  talvo::RemoveTemporaryFilesOnTermination();
  talvo::IgnoreFileSizeLimitSignal();
  // The list leaves out the program name: its front is the command.
  const std::vector<std::string> arguments = talvo::ProgramArguments(argc, argv);
  if (arguments.empty()) {
    std::fputs(kUsageLine, stderr);
    return talvo::tool::kUsageErrorStatus;
  }
  const std::string& command = arguments.front();
  // Help is recognised only as the first argument; "decode --help" goes to the decode parser,
  // which rejects any unknown "--" argument with its own usage line.
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    std::fputs(kHelpDetails, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("%s %s\n", kProgramName, TALVO_PROJECT_VERSION);
    return 0;
  }
  // The command name is removed, so each command sees only its own arguments.
  const talvo::tool::Arguments args(arguments.begin() + 1, arguments.end());
  if (command == "info") return talvo::tool::RunInfo(args);
  if (command == "decode") return talvo::tool::RunDecode(args);
  if (command == "encode") return talvo::tool::RunEncode(args);
  // A name that matched no command lands here.
  std::fputs(kUsageLine, stderr);
  return talvo::tool::kUsageErrorStatus;
}
