#pragma once
// A conversion as the command line makes it, for the cases about what happens
// to an existing output file.
#include <cstdint>
#include <sstream>
#include <vector>

#include "app/core/BatchMode.h"
#include "platform/io/Utf8Path.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

namespace talvo::test {

inline bool IsJpeg(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Converts a.bmp in dir to a.jpg as the command line does; answers the status.
inline int ConvertInBatch(const ScratchDir& dir) {
  WriteWholeFile(dir / "a.bmp", MakeSolidBmp24(60, 30, RGBColor(10, 20, 30)));
  std::ostringstream err;
  return RunBatch({Utf8FromPath(dir / "a.bmp")}, Utf8FromPath(dir / "none.ini"), err);
}

}  // namespace talvo::test
