#pragma once
// The pipeline without a display.
#include <ostream>
#include <string>
#include <vector>

namespace talvo {

// The option that sets how many files convert at once.
inline constexpr const char* kJobsOption = "-j";
inline constexpr const char* kJobsOptionError = "-j needs a whole number of at least 1";

// Runs the pipeline over the paths in arguments with the settings of iniPath;
// message boxes become "caption: text" lines on err. A leading "-j N" (or
// "-jN") converts up to N files at once (default: the number of cores); the
// files and the lines are the same as one at a time, the lines in the order of
// the paths. Returns 0 when every file converted, 1 when one failed, 2 for a
// bad -j. Does not write the INI file.
int RunBatch(const std::vector<std::string>& arguments, const std::string& iniPath, std::ostream& err);

}  // namespace talvo
