// talvo-png encode IN.bmp OUT.png [--level N] [--filter 0..5] [--interlace]
//                  [--gray] [--mask MASK.bmp] [--idat-size N]
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "Commands.h"
#include "platform/image/Bitmap.h"
#include "platform/io/SafeFileWrite.h"
#include "png/PngPicture.h"

namespace talvo::tool {
namespace {

constexpr const char* kEncodeUsage =
    "usage: talvo-png encode IN.bmp OUT.png [--level N] [--filter 0..5] [--interlace] [--gray] [--mask MASK.bmp] "
    "[--idat-size N]";

// Defaults used when an option is absent: level -1 goes to the codec as is, and the filter is 1.
// Only the filter is range-checked here, so the level and the idat size reach the codec unchecked.
struct EncodeOptions {
  std::string input;
  std::string output;
  std::optional<std::string> mask;
  int level = -1;
  int filter = 1;
  int idatSize = 32768;
  bool interlace = false;
  bool gray = false;
};

// std::stol skips leading blanks but must use every remaining character, so "5x" fails. A value
// outside int's range fails too, because long may be wider than int. value changes only on
// success.
bool ParseInt(const std::string& text, int& value) {
  try {
    std::size_t used = 0;
    const long parsed = std::stol(text, &used);
    if (used != text.size() || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
    value = static_cast<int>(parsed);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Flags stand alone; the value options take the next argument, and as the last argument they fall
// into the "--" branch and fail. A repeated option keeps its last value. Example: {"in.bmp",
// "out.png", "--filter", "6"} fails the 0..5 check and gives the usage line.
std::optional<EncodeOptions> ParseOptions(const Arguments& args) {
  EncodeOptions o;
  int positional = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--interlace") {
      o.interlace = true;
    } else if (a == "--gray") {
      o.gray = true;
    } else if (a == "--mask" && hasValue) {
      o.mask = args[++i];
    } else if (a == "--level" && hasValue) {
      if (!ParseInt(args[++i], o.level)) return std::nullopt;
    } else if (a == "--filter" && hasValue) {
      if (!ParseInt(args[++i], o.filter) || o.filter < 0 || o.filter > 5) return std::nullopt;
    } else if (a == "--idat-size" && hasValue) {
      if (!ParseInt(args[++i], o.idatSize)) return std::nullopt;
    } else if (a.rfind("--", 0) == 0) {
      return std::nullopt;
    } else if (positional == 0) {
      o.input = a;
      ++positional;
    } else if (positional == 1) {
      o.output = a;
      ++positional;
    } else {
      return std::nullopt;
    }
  }
  if (positional != 2) return std::nullopt;
  return o;
}

}  // namespace

int RunEncode(const Arguments& args) {
  const std::optional<EncodeOptions> options = ParseOptions(args);
  if (!options) {
    std::fprintf(stderr, "%s\n", kEncodeUsage);
    return kUsageErrorStatus;
  }
  try {
    TDUVOZA picture;
    // Every setting is put on the picture before any file is read, so a bad input fails without
    // touching the output.
    picture.CompressionLevel = options->level;
    picture.FilterMode = static_cast<std::uint8_t>(options->filter);
    picture.IDATSize = options->idatSize;
    picture.Interlace = options->interlace ? 1 : 0;
    picture.Grayscale = options->gray;
    picture.Bitmap().LoadFromFile(options->input);
    if (options->mask) {
      // The mask becomes the alpha source only when given; HasAlpha is set only after the mask has
      // loaded.
      picture.AlphaBitmap().LoadFromFile(*options->mask);
      picture.HasAlpha = true;
    }
    // The picture is written by SaveToStream into the stream that WriteFileAtomically hands over
    // for the output path.
    WriteFileAtomically(options->output, [&picture](TStream& out) { picture.SaveToStream(out); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace talvo::tool
