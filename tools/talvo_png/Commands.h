#pragma once
// Sub-commands of talvo-png. Each takes the arguments after its name and
// returns the exit status: 0 on success; on failure exactly one line on
// standard error and status 1, with no output file left behind; for arguments
// it cannot use, its usage line on standard error and status 2.
#include <string>
#include <vector>

namespace talvo::tool {

using Arguments = std::vector<std::string>;

inline constexpr int kUsageErrorStatus = 2;

int RunInfo(const Arguments& args);
int RunDecode(const Arguments& args);
int RunEncode(const Arguments& args);

}  // namespace talvo::tool
