#pragma once
// Writing a file without ever leaving it half-written: the bytes go to a
// temporary file in the same folder, which replaces the target only when the
// writer returned and the data reached the disk. On any failure the temporary
// file is removed, the exception passes on, and an existing target survives.
#include <functional>
#include <string>

#include "platform/Stream.h"

namespace talvo {

void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& writer);

}  // namespace talvo
