#pragma once
// A Windows program receives one command-line string and splits it itself;
// the C runtime and CommandLineToArgvW split it by the same rules, which
// these functions invert.
#include <string>
#include <string_view>
#include <vector>

namespace talvo::test {

// One argument as it must appear in a command line to reach the program
// unchanged: quoted when empty or holding white space or a quote; inside the
// quotes, a run of backslashes is doubled when a quote (escaped as \") or the
// closing quote follows it, and left as it is elsewhere.
std::wstring QuotedArgument(std::wstring_view argument);

// The command line that starts program with arguments. The program's own name
// is split by simpler rules (up to the next quote, no escapes), which a path
// satisfies: paths cannot hold quotes.
std::wstring CommandLine(std::wstring_view program, const std::vector<std::wstring>& arguments);

}  // namespace talvo::test
