#pragma once
// Measurements that run whole programs: the tool's batch mode against
// ImageMagick doing the same stamp and save, the decoder's peak memory
// measured in a child process of its own, and the program's peak memory while
// it stamps and saves a large picture.
#include <string>
#include <vector>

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

// The program's peak resident memory while it converts one picture with
// --batch, in KiB, beside the size of the picture's pixels.
struct SavePeak {
  std::string output;     // "JPEG" or "PNG"
  long peakKiB = -1;      // the program's peak converting the picture
  long baselineKiB = -1;  // its peak converting a 1 x 1 picture the same way
  long bitmapKiB = -1;    // the picture's pixels as the program holds them
};
// One run per output format, each in a child process; scratch holds the
// program's copies, their INI files and the outputs.
std::vector<SavePeak> MeasureSavePeaks(const std::string& self, const PipelineOptions& options);

// Runs in the child: runs program --batch input and prints the peak resident
// KiB of that run (ru_maxrss of the waited-for process).
int PrintProgramPeak(const std::string& program, const std::string& input);

}  // namespace talvo::bench
