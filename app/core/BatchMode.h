#pragma once
// The pipeline without a display.
#include <ostream>
#include <string>
#include <vector>

namespace talvo {

// Runs the pipeline over paths with the settings of iniPath; message boxes
// become "caption: text" lines on err. Returns 0 when every file converted,
// else 1. Does not write the INI file.
int RunBatch(const std::vector<std::string>& paths, const std::string& iniPath, std::ostream& err);

}  // namespace talvo
