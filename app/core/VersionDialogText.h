#pragma once
// The about dialog's texts.
#include <string>

namespace talvo {

inline constexpr const char* kVersionPrefix = "ばーぢょん： ";

// The version label's caption: the prefix followed by the version text (only
// the prefix when the version is empty).
std::string VersionCaption(const std::string& version);

}  // namespace talvo
