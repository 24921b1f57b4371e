#pragma once
// Face lookup by name through fontconfig, with the program's aliases applied.
#include <string>

namespace talvo {

// The font file chosen for a requested face.
struct TFontFile {
  std::string Path;
  int FaceIndex = 0;           // face inside a collection file
  std::string Family;          // family name of the chosen face
  bool SyntheticBold = false;  // bold was asked for but the face has none
};

// Finds the installed face that best serves name and bold. An unknown name
// falls back to fontconfig's choice for it, and an empty one to "sans-serif".
// Raises Exception(kNoFontFound) only when no font is installed at all.
// Thread-safe.
TFontFile FindFontFile(const std::string& name, bool bold);

inline constexpr const char* kNoFontFound = "No font is available for text output";

}  // namespace talvo
