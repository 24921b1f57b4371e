#pragma once
// The ways a file stream opens a file, each with a name for test messages.
#include "platform/io/Stream.h"

namespace talvo::test {

struct OpenModeCase {
  const char* name;
  TFileStream::Mode mode;
};

inline constexpr OpenModeCase kOpenModes[] = {{"read", TFileStream::Mode::OpenRead},
                                              {"read-write", TFileStream::Mode::OpenReadWrite},
                                              {"create", TFileStream::Mode::Create}};

}  // namespace talvo::test
