#pragma once
// What the program says about its own command line, the same on every system:
// its name, the one-line usage shown with a usage error, and the --help text.
// Kept in step with docs/man/talvo-image-tool.1 and its Japanese twin.

namespace talvo {

inline constexpr const char* kProgramName = "talvo-image-tool";
inline constexpr int kUsageErrorStatus = 2;

inline constexpr const char* kUsageLine = "usage: talvo-image-tool [--batch [-j N]] [--] [FILE...]";
inline constexpr const char* kHelpText =
    "usage: talvo-image-tool [--] [FILE...]\n"
    "       talvo-image-tool --batch [-j N] [--] FILE...\n"
    "       talvo-image-tool --help | --version\n"
    "\n"
    "Stamps the notice \"(C)QELM 2000,2005\" into BMP pictures and saves each beside\n"
    "itself as JPEG or PNG, with the settings of the program's INI file.\n"
    "\n"
    "Without --batch the window opens; FILEs given are handled as one drop once it\n"
    "shows, as if they had been dropped on it.\n"
    "\n"
    "Options:\n"
    "  --batch      convert the FILEs (at least one) without a window or display;\n"
    "               each message becomes one line on standard error: about a\n"
    "               FILE, its name as given, \": \", then \"caption: text\"; the\n"
    "               summary just \"caption: text\". Exit status 0 when every\n"
    "               file was converted, 1 otherwise\n"
    "  -j N         with --batch, convert up to N files at once (default: the\n"
    "               number of processors); messages keep the order of the FILEs\n"
    "  --           end of options: every argument after it is a FILE, even one\n"
    "               whose name starts with \"-\"\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the program name and version and exit\n"
    "\n"
    "Exit status 2 for a command line that cannot be used.\n";

}  // namespace talvo
