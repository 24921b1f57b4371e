#pragma once
// Measurements that run whole programs: the tool's batch mode against
// ImageMagick doing the same stamp and save, and the decoder's peak memory
// measured in a child process of its own.
#include <string>

#include "bench/BenchReport.h"

namespace talvo::bench {

struct PipelineOptions {
  std::string program;  // talvo-image-tool
  std::string bmp;      // the picture both programs convert
  std::string scratch;  // a folder the runs may fill
  std::string font;     // the font file ImageMagick draws with
  std::string convert = "/usr/bin/convert";
  int repetitions = 3;
};

// Rows: output format, our seconds, ImageMagick's seconds, speed-up.
Table MeasurePipeline(const PipelineOptions& options);

// Runs in the child: decodes path from a file stream and prints
// "<peak growth KiB> <bitmap KiB>".
int PrintDecodePeak(const std::string& path);
// Runs self with --peak-decode for path; growth and bitmap KiB, or -1s.
struct DecodePeak {
  long growthKiB = -1;
  long bitmapKiB = -1;
  long maxResidentKiB = -1;
};
DecodePeak MeasureDecodePeak(const std::string& self, const std::string& path);

}  // namespace talvo::bench
