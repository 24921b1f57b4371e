#pragma once
// Writing a file without ever leaving it half-written: the bytes go to a
// temporary file in the same folder, which replaces the target only when the
// writer returned and the data reached the disk. On any failure the temporary
// file is removed, the exception passes on, and an existing target survives.
//
// The target is the file that writing to the path would write: a symbolic
// link (or a chain of them) is followed, the file at its end is replaced and
// the link stays a link. An existing target that is not a regular file (a
// device, a FIFO, a socket, a folder; on Windows also a device name such as
// NUL or a named pipe) or that the user may not write (see ReasonNotToReplace
// in the source; on Windows the read-only attribute) is refused with
// EFCreateError and kept; a replaced file keeps its mode, and its owner and
// group where the process may set them (on Windows its hidden, system and
// not-indexed attributes). The temporary file has a short name of its own
// (".talvo-XXXXXXXX.tmp"), so any target name that fits in its folder works,
// and it is registered so that a termination signal removes it
// (platform/io/TemporaryFileRegistry.h).
#include <functional>
#include <string>

#include "platform/io/Stream.h"

namespace talvo {

void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& writer);

}  // namespace talvo
