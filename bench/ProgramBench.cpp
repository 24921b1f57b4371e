#include "bench/ProgramBench.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/Bitmap.h"
#include "platform/ImageSize.h"
#include "platform/Stream.h"
#include "png/PngPicture.h"

namespace talvo::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotice = "(C)QELM 2000,2005";
// The notice's 9 points at the 96 dots per inch the program draws at.
constexpr const char* kNoticeSize = "-density 96 -pointsize 9";

struct Format {
  const char* name;
  const char* folder;
  const char* extension;
  int format;                  // the INI's save format
  int imagequality;            // the INI's quality
  const char* convertOptions;  // the same output through ImageMagick
  const char* convertPrefix;   // its output kind: RGB like ours, not RGBA
};

// JPEG quality 90 with libjpeg's default 2x2 chroma sampling (ImageMagick
// samples 1x1 from quality 90 unless told); PNG RGB at zlib level 6, filter
// None, the default strategy: what the program writes at quality 4.
// ImageMagick 6 filters truecolor rows adaptively whatever filter it is given.
constexpr Format kFormats[] = {
    {"JPEG q90", "jpeg", ".jpg", 0, 9, "-quality 90 -sampling-factor 2x2", ""},
    {"PNG level 6", "png", ".png", 1, 4,
     "-define png:compression-level=6 -define png:compression-filter=0 -define png:compression-strategy=0", "PNG24:"}};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

void RunOrThrow(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A copy of the program in the format's folder with an INI file that makes it
// save in that format; the program reads its INI beside itself.
fs::path ProgramFor(const PipelineOptions& o, const Format& f) {
  const fs::path folder = fs::path(o.scratch) / f.folder;
  fs::create_directories(folder);
  const fs::path program = folder / fs::path(o.program).filename();
  fs::copy_file(o.program, program, fs::copy_options::overwrite_existing);
  std::ofstream(fs::path(program).replace_extension(".ini"))
      << "[save]\nformat=" << f.format << "\nimagequality=" << f.imagequality << '\n';
  return program;
}

// Bytes of the pixels the program holds for a BMP file: its rows padded to
// 4 bytes, read from the file's header; -1 when the header cannot be read.
long BitmapKiBOf(const std::string& bmp) {
  std::ifstream in(bmp, std::ios::binary);
  std::uint8_t header[30] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return -1;
  auto le32 = [&](int at) {
    return static_cast<std::int32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                     static_cast<std::uint32_t>(header[at + 3]) << 24);
  };
  const std::int64_t width = le32(18);
  const std::int64_t height = std::abs(static_cast<std::int64_t>(le32(22)));
  const int bits = header[28] | header[29] << 8;
  const auto bytes = AlignedImageBytes(width, height, bits);
  return bytes ? static_cast<long>(*bytes / 1024) : -1;
}

long ChildProgramPeakKiB(const std::string& self, const fs::path& program, const fs::path& input) {
  const std::string command =
      Quoted(self) + " --peak-program " + Quoted(program.string()) + " " + Quoted(input.string());
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  long peak = -1;
  if (!pipe || std::fscanf(pipe.get(), "%ld", &peak) != 1) return -1;
  return peak;
}

long MaxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

Table MeasurePipeline(const PipelineOptions& o) {
  Table table{"Program: stamp and save of " + fs::path(o.bmp).filename().string() + " (seconds, median of " +
                  std::to_string(o.repetitions) + ")",
              {"output", "talvo-image-tool --batch", "ImageMagick convert", "speed-up"},
              {}};
  for (const Format& f : kFormats) {
    const fs::path program = ProgramFor(o, f);
    const fs::path folder = program.parent_path();
    const fs::path input = folder / "picture.bmp";
    fs::copy_file(o.bmp, input, fs::copy_options::overwrite_existing);
    const std::string ours = Quoted(program.string()) + " --batch " + Quoted(input.string()) + " 2>/dev/null";
    const std::string theirs = Quoted(o.convert) + " " + Quoted(input.string()) + " -font " + Quoted(o.font) + " " +
                               kNoticeSize + " -fill black -undercolor white -gravity SouthEast -annotate +5+5 " +
                               Quoted(kNotice) + " " + f.convertOptions + " " +
                               Quoted(f.convertPrefix + (folder / (std::string("convert") + f.extension)).string());
    const std::vector<Contender> contenders{{"ours", [&] { return std::system(ours.c_str()) == 0; }},
                                            {"convert", [&] { return std::system(theirs.c_str()) == 0; }}};
    RunOrThrow(ours);
    const auto medians = MedianSeconds(contenders, o.repetitions);
    table.rows.push_back({f.name, Fixed(medians[0], 3), Fixed(medians[1], 3), Fixed(medians[1] / medians[0], 2) + "x"});
  }
  return table;
}

int PrintDecodePeak(const std::string& path) {
  TDUVOZA picture;
  TFileStream stream(path, TFileStream::Mode::OpenRead);
  const long before = MaxResidentKiB();
  picture.LoadFromStream(stream);
  const long after = MaxResidentKiB();
  const long bitmapBytes = static_cast<long>(picture.Image().RowBytes()) * picture.Image().Height() +
                           static_cast<long>(picture.Mask().RowBytes()) * picture.Mask().Height();
  std::printf("%ld %ld %ld\n", after - before, bitmapBytes / 1024, after);
  return 0;
}

DecodePeak MeasureDecodePeak(const std::string& self, const std::string& path) {
  const std::string command = Quoted(self) + " --peak-decode " + Quoted(path);
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  DecodePeak peak;
  if (pipe && std::fscanf(pipe.get(), "%ld %ld %ld", &peak.growthKiB, &peak.bitmapKiB, &peak.maxResidentKiB) != 3)
    peak = {};
  return peak;
}

std::vector<SavePeak> MeasureSavePeaks(const std::string& self, const PipelineOptions& o) {
  std::vector<SavePeak> peaks;
  for (const Format& f : kFormats) {
    const fs::path program = ProgramFor(o, f);
    const fs::path folder = program.parent_path();
    // The large picture through a link, so that it is not copied; the output
    // lands beside the link.
    const fs::path input = folder / "peak.bmp";
    fs::remove(input);
    fs::create_symlink(fs::absolute(o.bmp), input);
    const fs::path tiny = folder / "tiny.bmp";
    TBitmap dot;
    dot.SetSize(1, 1);
    dot.SaveToFile(tiny.string());
    SavePeak peak;
    peak.output = f.format == 0 ? "JPEG" : "PNG";
    peak.baselineKiB = ChildProgramPeakKiB(self, program, tiny);
    peak.peakKiB = ChildProgramPeakKiB(self, program, input);
    peak.bitmapKiB = BitmapKiBOf(o.bmp);
    peaks.push_back(peak);
  }
  return peaks;
}

int PrintProgramPeak(const std::string& program, const std::string& input) {
  // This process is a fresh one with little memory of its own, so the child's
  // peak is the program's: a forked child starts with its parent's pages.
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    execl(program.c_str(), program.c_str(), "--batch", input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("-1\n");
    return 0;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

}  // namespace talvo::bench
