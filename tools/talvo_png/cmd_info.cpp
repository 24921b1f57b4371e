// talvo-png info IN.png: the image's properties as key=value lines, from a
// header-only read (the pixels are skipped, not decoded).
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "Commands.h"
#include "platform/io/Stream.h"
#include "png/read/PngReadStream.h"

namespace talvo::tool {
namespace {

constexpr const char* kInfoUsage = "usage: talvo-png info IN.png";

// Colour values as 0xAABBGGRR-style hex, "none" for -1.
std::string ColorText(TColor color) {
  // Example: clNone gives "none", and a colour of 0xFF gives "0x000000FF".
  if (color == clNone) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
  return text;
}

// Keeps the comment on one line: backslash, CR, LF and NUL are escaped.
std::string EscapedText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

int RunInfo(const Arguments& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "%s\n", kInfoUsage);
    return kUsageErrorStatus;
  }
  // The lines are collected first and printed only after every field has been read, so a failed
  // read leaves standard output empty.
  std::ostringstream report;
  try {
    TFileStream source(args[0], TFileStream::Mode::OpenRead);
    TDUVOZAReadStream decoder;
    decoder.ReadFromStream(nullptr, source, 0);
    // Colour type 3 (palette) keeps its value even with alpha; any other class gains 4. Example:
    // ColorClass 2 with HasAlpha gives colortype 6, and ColorClass 0 gives 4.
    const bool alphaChannel = decoder.HasAlpha && decoder.ColorClass != 3;
    report << "width=" << decoder.Width << '\n'
           << "height=" << decoder.Height << '\n'
           << "bitdepth=" << decoder.BitDepth << '\n'
           << "colortype=" << decoder.ColorClass + (alphaChannel ? 4 : 0) << '\n'
           << "interlace=" << decoder.InterlaceMethod << '\n'
           << "hasalpha=" << ((decoder.HasAlpha || decoder.NeedMask) ? 1 : 0) << '\n'
           << "transparent=" << ColorText(decoder.Metadata.TransparentColor) << '\n'
           << "background=" << ColorText(decoder.Metadata.BackgroundColor) << '\n'
           << "gamma=" << decoder.Metadata.Gamma << '\n'
           << "comment=" << EscapedText(decoder.Metadata.Comment) << '\n';
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fputs(report.str().c_str(), stdout);
  return 0;
}

}  // namespace talvo::tool
