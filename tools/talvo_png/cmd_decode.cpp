// talvo-png decode IN.png OUT.bmp [--mask MASK.bmp]: the decoded bitmap in its
// own pixel format, and the alpha mask (255 - alpha) when the image has one.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "Commands.h"
#include "platform/Exceptions.h"
#include "platform/bmp/Bmp.h"
#include "platform/io/SafeFileWrite.h"
#include "png/PngPicture.h"

namespace talvo::tool {
namespace {

constexpr const char* kDecodeUsage = "usage: talvo-png decode IN.png OUT.bmp [--mask MASK.bmp]";
// Thrown when the file loads but holds no image, so the failure gets one line on standard error
// like any other error.
constexpr const char* kNoImageData = "PNG LoadStream: No Image Data";

struct DecodeOptions {
  std::string input;
  std::string output;
  std::optional<std::string> mask;
};

// Takes exactly two positionals in any place around --mask; a repeated --mask keeps the last one.
// A --mask with no value after it fails the "--" test and returns nullopt. Example: {"a.png",
// "--mask", "m.bmp", "b.bmp"} gives input a.png, output b.bmp and mask m.bmp.
std::optional<DecodeOptions> ParseOptions(const Arguments& args) {
  DecodeOptions o;
  int positional = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--mask" && i + 1 < args.size()) {
      o.mask = args[++i];
    } else if (a.rfind("--", 0) == 0 || positional == 2) {
      return std::nullopt;
    } else {
      (positional++ == 0 ? o.input : o.output) = a;
    }
  }
  if (positional != 2) return std::nullopt;
  return o;
}

void WriteBmpFile(const std::string& path, const TBitmap& bitmap) {
  WriteFileAtomically(path, [&bitmap](TStream& out) { WriteBmp(out, bitmap); });
}

}  // namespace

int RunDecode(const Arguments& args) {
  const std::optional<DecodeOptions> options = ParseOptions(args);
  if (!options) {
    std::fprintf(stderr, "%s\n", kDecodeUsage);
    return kUsageErrorStatus;
  }
  // Set only after the image is written, so a failed load or a failed image write never removes an
  // output file this run did not create.
  bool imageWritten = false;
  try {
    TDUVOZA picture;
    picture.LoadFromFile(options->input);
    if (picture.Empty()) throw EInvalidGraphic(kNoImageData);
    WriteBmpFile(options->output, picture.Bitmap());
    imageWritten = true;
    // With no alpha the --mask request is skipped without error, and the status stays 0.
    if (options->mask && picture.HasAlpha && !picture.AlphaBitmap().Empty())
      WriteBmpFile(*options->mask, picture.AlphaBitmap());
  } catch (const std::exception& e) {
    // A failed mask write takes the image written before it along.
    if (imageWritten) {
      // A failed removal is ignored, so the error reported is still the first one.
      std::error_code ignored;
      std::filesystem::remove(options->output, ignored);
    }
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace talvo::tool
