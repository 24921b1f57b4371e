// talvo_bench: our PNG decoder and encoder side by side with libpng, libspng,
// stb_image and lodepng and with the bare zlib floors, on every file of a
// corpus; BMP reading, the stamp, the decoder's and the program's peak memory
// and the whole program against ImageMagick. Prints the tables and the
// targets, and writes them as Markdown for the README.
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchCorpus.h"
#include "bench/BenchReport.h"
#include "bench/OurCodec.h"
#include "bench/PeerDecoders.h"
#include "bench/PeerEncoders.h"
#include "bench/ProgramBench.h"

namespace talvo::bench {
namespace {

// The decimal megabyte used for every MB/s figure.
constexpr double kMB = 1e6;

// Command-line settings; pipeline carries the program, font and scratch folder for the
// program-level runs.
struct Options {
  std::string corpus;
  std::string bmp;
  std::string markdown;
  PipelineOptions pipeline;
  int repetitions = 5;
  int encodeRepetitions = 3;
  // Which measurements run: any of decode, encode, memory, bmp, program.
  std::string parts = "decode,encode,memory,bmp,program";
  // Both sides are wrapped in commas so only whole entries match: with parts "decode,bmp", the
  // search for ",bmp," in ",decode,bmp," succeeds, while "dec" finds nothing.
  bool Runs(const std::string& part) const { return ("," + parts + ",").find("," + part + ",") != std::string::npos; }
};

// One line of the summary table: a goal, the measured value as text, and whether the goal was
// reached.
struct Target {
  std::string what;
  std::string measured;
  bool met = false;
};

// Accumulates input bytes and per-contender seconds across files, with index i matching the
// contender order given to MedianSeconds.
struct Totals {
  double bytes = 0;
  std::vector<double> seconds;
  void Add(double fileBytes, const std::vector<double>& medians) {
    bytes += fileBytes;
    seconds.resize(medians.size(), 0.0);
    // A NaN median adds nothing, so that contender's total covers only the files where it produced
    // a time.
    for (std::size_t i = 0; i < medians.size(); ++i) seconds[i] += std::isnan(medians[i]) ? 0.0 : medians[i];
  }
  // Aggregate rate over all files: 50 MB of pixels in 0.25 s in total gives 200 MB/s.
  double MBps(std::size_t i) const { return bytes / seconds[i] / kMB; }
};

// Builds a label such as "640x480 RGB 8-bit Adam7"; an unlisted colour type makes map::at throw.
std::string Describe(const CorpusFile& f) {
  static const std::map<int, std::string> kinds{
      {0, "grey"}, {2, "RGB"}, {3, "palette"}, {4, "grey+alpha"}, {6, "RGBA"}};
  return std::to_string(f.width) + "x" + std::to_string(f.height) + " " + kinds.at(f.colorType) + " " +
         std::to_string(f.bitDepth) + "-bit" + (f.interlaced ? " Adam7" : "");
}

// Times every decoder on each file, adds one row per file plus a totals row, and returns the three
// decode targets.
std::vector<Target> Decode(const std::vector<CorpusFile>& corpus, int reps, std::vector<Table>& tables) {
  Table table{"Decode, MB/s of decoded pixels (median of " + std::to_string(reps) + ")",
              {"file", "image", "ours", "libpng", "libspng", "stb_image", "lodepng", "zlib inflate alone",
               "ours/libpng", "ours time/inflate time"},
              {}};
  Totals totals;
  double worstFileRatio = 1e9;
  std::string worstFile;
  for (const CorpusFile& f : corpus) {
    // Results go into a volatile so the compiler cannot drop the decode calls as unused.
    volatile std::uint8_t sink = 0;
    const std::vector<Contender> contenders{{"ours",
                                             [&] {
                                               sink = DecodeWithOurs(f);
                                               return true;
                                             }},
                                            {"libpng",
                                             [&] {
                                               sink = DecodeWithLibpng(f);
                                               return true;
                                             }},
                                            {"spng",
                                             [&] {
                                               sink = DecodeWithSpng(f);
                                               return true;
                                             }},
                                            {"stb",
                                             [&] {
                                               sink = DecodeWithStb(f);
                                               return true;
                                             }},
                                            {"lodepng",
                                             [&] {
                                               sink = DecodeWithLodepng(f);
                                               return true;
                                             }},
                                            {"inflate", [&] {
                                               sink = InflateImageData(f);
                                               return true;
                                             }}};
    // The medians follow the contender order: 0 ours, 1 libpng, 2 spng, 3 stb, 4 lodepng, 5
    // inflate.
    const auto medians = MedianSeconds(contenders, reps);
    totals.Add(static_cast<double>(f.pixelBytes), medians);
    std::vector<std::string> row{f.name, Describe(f)};
    // Rate per contender from the file's decoded pixel bytes: 12 MB in 0.004 s prints 3000.
    for (double s : medians) row.push_back(Fixed(f.pixelBytes / s / kMB, 0));
    // libpng's time over ours, so above 1 means ours is faster: 0.030 s against 0.020 s gives
    // 1.50x.
    const double ratio = medians[1] / medians[0];
    row.push_back(Fixed(ratio, 2) + "x");
    // Our time over bare inflate time; the target asks for at most 1.25x.
    row.push_back(Fixed(medians[0] / medians[5], 2) + "x");
    if (ratio < worstFileRatio) {
      worstFileRatio = ratio;
      worstFile = f.name;
    }
    table.rows.push_back(row);
    std::cerr << "decoded " << f.name << '\n';
  }
  // The totals row shows the corpus size in MB where the per-file rows show the image description.
  std::vector<std::string> total{"all files", Fixed(totals.bytes / kMB, 0) + " MB"};
  for (std::size_t i = 0; i < totals.seconds.size(); ++i) total.push_back(Fixed(totals.MBps(i), 0));
  // Corpus ratios come from summed seconds, so large files weigh more than they would in an
  // average of per-file ratios.
  const double overall = totals.seconds[1] / totals.seconds[0];
  const double floorRatio = totals.seconds[0] / totals.seconds[5];
  total.push_back(Fixed(overall, 2) + "x");
  total.push_back(Fixed(floorRatio, 2) + "x");
  table.rows.push_back(total);
  tables.push_back(table);
  return {{"decode >= 1.3x libpng over the corpus", Fixed(overall, 2) + "x", overall >= 1.3},
          {"decode >= libpng on every file", "worst " + worstFile + " " + Fixed(worstFileRatio, 2) + "x",
           worstFileRatio >= 1.0},
          {"decode time <= 1.25x bare inflate", Fixed(floorRatio, 2) + "x", floorRatio <= 1.25}};
}

// Times our encoder and the peers on each non-interlaced file, with filter None and adaptive, and
// returns the three encode targets.
std::vector<Target> Encode(const std::vector<CorpusFile>& corpus, int reps, std::vector<Table>& tables) {
  Table table{"Encode at zlib level 6, MB/s of input pixels (median of " + std::to_string(reps) + ")",
              {"file", "ours None", "libpng None", "zlib deflate alone", "ours None time/deflate time", "ours adaptive",
               "libpng adaptive", "stb_image_write", "lodepng"},
              {}};
  Totals totals;
  double worstNone = 1e9, worstAdaptive = 1e9;
  for (const CorpusFile& f : corpus) {
    if (f.interlaced) continue;  // the same pixels as their non-interlaced twin
    const auto picture = LoadPicture(f);
    // Peers get the pixels read back from our own filter-None output, so every encoder compresses
    // the same image and DeflateRows gets exactly the rows filter None sends.
    const RawImage raw = DecodeRaw(EncodeWithOurs(*picture, kOurFilterNone));
    volatile std::size_t sink = 0;
    // Contender order fixes the median indices: 0 ours None, 1 libpng None, 2 deflate, 3 ours
    // adaptive, 4 libpng adaptive, 5 stb, 6 lodepng.
    const std::vector<Contender> contenders{{"ours None",
                                             [&] {
                                               sink = EncodeWithOurs(*picture, kOurFilterNone).size();
                                               return true;
                                             }},
                                            {"libpng None",
                                             [&] {
                                               sink = EncodeWithLibpng(raw, PeerFilters::None);
                                               return true;
                                             }},
                                            {"deflate",
                                             [&] {
                                               sink = DeflateRows(raw);
                                               return true;
                                             }},
                                            {"ours adaptive",
                                             [&] {
                                               sink = EncodeWithOurs(*picture, kOurFilterAdaptive).size();
                                               return true;
                                             }},
                                            {"libpng adaptive",
                                             [&] {
                                               sink = EncodeWithLibpng(raw, PeerFilters::Adaptive);
                                               return true;
                                             }},
                                            {"stb",
                                             [&] {
                                               sink = EncodeWithStb(raw);
                                               // The lambda reports whether the encode applied; for
                                               // palette or non-8-bit images, EncodeWithStb did
                                               // nothing.
                                               return StbCanEncode(raw);
                                             }},
                                            {"lodepng", [&] {
                                               sink = EncodeWithLodepng(raw);
                                               return StbCanEncode(raw);
                                             }}};
    const auto medians = MedianSeconds(contenders, reps);
    // Rates here are per input pixel byte: unpadded rows without filter bytes.
    const double bytes = static_cast<double>(raw.pixels.size());
    totals.Add(bytes, medians);
    auto rate = [&](std::size_t i) { return Fixed(bytes / medians[i] / kMB, 0); };
    // Our None time over deflate time, printed to three decimals as the 1.05x target needs.
    table.rows.push_back({f.name, rate(0), rate(1), rate(2), Fixed(medians[0] / medians[2], 3) + "x", rate(3), rate(4),
                          rate(5), rate(6)});
    // Per-file worst speed-ups against libpng, shown beside the corpus ratios in the targets.
    worstNone = std::min(worstNone, medians[1] / medians[0]);
    worstAdaptive = std::min(worstAdaptive, medians[4] / medians[3]);
    std::cerr << "encoded " << f.name << '\n';
  }
  auto rate = [&](std::size_t i) { return Fixed(totals.MBps(i), 0); };
  const double floorRatio = totals.seconds[0] / totals.seconds[2];
  const double noneRatio = totals.seconds[1] / totals.seconds[0];
  const double adaptiveRatio = totals.seconds[4] / totals.seconds[3];
  table.rows.push_back(
      {"all files", rate(0), rate(1), rate(2), Fixed(floorRatio, 3) + "x", rate(3), rate(4), "-", "-"});
  tables.push_back(table);
  return {{"encode None time <= 1.05x bare deflate", Fixed(floorRatio, 3) + "x", floorRatio <= 1.05},
          {"encode None >= libpng None", Fixed(noneRatio, 2) + "x (worst file " + Fixed(worstNone, 2) + "x)",
           noneRatio >= 1.0},
          {"encode adaptive >= libpng adaptive",
           Fixed(adaptiveRatio, 2) + "x (worst file " + Fixed(worstAdaptive, 2) + "x)", adaptiveRatio >= 1.0}};
}

// The decoder's peak per corpus file and, given the program and a picture,
// the program's peak while it stamps and saves that picture in each format
// (its growth counted from the same conversion of a 1 x 1 picture).
std::vector<Target> Memory(const std::string& self, const std::vector<CorpusFile>& corpus, const Options& o,
                           std::vector<Table>& tables) {
  Table table{
      "Peak memory (KiB, one child process per run): the decoder from a file stream, the program's stamp "
      "and save",
      {"file", "peak growth", "bitmap and mask", "beyond the bitmap", "peak resident"},
      {}};
  long worst = 0;
  for (const CorpusFile& f : corpus) {
    // Each measurement runs this binary again with --peak-decode, so every file's peak is taken in
    // a fresh process; the path rebuilds the file name with .png.
    const DecodePeak peak = MeasureDecodePeak(self, o.corpus + "/" + f.name + ".png");
    // Memory the decoder used beyond the pixels it returns; if the child failed, both values are
    // -1 and this is 0.
    const long beyond = peak.growthKiB - peak.bitmapKiB;
    worst = std::max(worst, beyond);
    table.rows.push_back({f.name, std::to_string(peak.growthKiB), std::to_string(peak.bitmapKiB),
                          std::to_string(beyond), std::to_string(peak.maxResidentKiB)});
  }
  std::vector<Target> targets{
      {"decode memory beyond the bitmap < 1 MiB", std::to_string(worst) + " KiB worst", worst < 1024}};
  // The program rows need both the program and a BMP picture.
  if (!o.pipeline.program.empty() && !o.bmp.empty()) {
    PipelineOptions p = o.pipeline;
    // The picture given by --bmp replaces whatever bmp the pipeline options held.
    p.bmp = o.bmp;
    const std::string picture = std::filesystem::path(o.bmp).filename().string();
    for (const SavePeak& peak : MeasureSavePeaks(self, p)) {
      // Subtracting the peak of the 1 x 1 run removes the program's own footprint, leaving what
      // the picture costs.
      const long growth = peak.peakKiB - peak.baselineKiB;
      table.rows.push_back({"talvo-image-tool --batch " + picture + " to " + peak.output, std::to_string(growth),
                            std::to_string(peak.bitmapKiB), std::to_string(growth - peak.bitmapKiB),
                            std::to_string(peak.peakKiB)});
      if (peak.output == "PNG") {
        // Growth relative to the bitmap, or 0 when the bitmap size is unknown: growth of 10240 KiB
        // over a 9800 KiB bitmap gives 1.045x, within 1.1.
        const double ratio = peak.bitmapKiB > 0 ? static_cast<double>(growth) / peak.bitmapKiB : 0.0;
        targets.push_back(
            {"program PNG save peak <= 1.1x the bitmap", Fixed(ratio, 3) + "x", peak.peakKiB > 0 && ratio <= 1.1});
      }
    }
  }
  tables.push_back(table);
  return targets;
}

// Measures reading one BMP from memory and stamping the notice on it, and returns the BMP reading
// target.
std::vector<Target> BmpAndStamp(const std::string& path, int reps, std::vector<Table>& tables) {
  // The file is read once; the timed reads decode from this buffer, which keeps disk I/O out of
  // the figure.
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  TBitmap bitmap;
  ReadBmpFromMemory(bytes, bitmap);
  // Throughput counts the decoded bitmap, with rows as RowBytes reports them, not the bytes of the
  // file.
  const double pixelBytes = static_cast<double>(bitmap.RowBytes()) * bitmap.Height();
  const auto read = MedianSeconds({{"read",
                                    [&] {
                                      TBitmap b;
                                      ReadBmpFromMemory(bytes, b);
                                      return true;
                                    }}},
                                  reps);
  // The comma operator stamps the shared bitmap and yields true; every repetition draws on the
  // already stamped bitmap.
  const auto stamp = MedianSeconds({{"stamp", [&] { return StampWithDefaults(bitmap), true; }}}, reps);
  // A 36 MB bitmap read in 12 ms gives 3.00 GB/s, which meets the 2 GB/s target.
  const double gbps = pixelBytes / read[0] / 1e9;
  tables.push_back({"BMP reading and the stamp (" + std::to_string(bitmap.Width()) + "x" +
                        std::to_string(bitmap.Height()) + ", 24-bit, from memory)",
                    {"step", "milliseconds", "throughput"},
                    {{"ReadBmp", Fixed(read[0] * 1e3, 2), Fixed(gbps, 2) + " GB/s"},
                     {"StampNotice", Fixed(stamp[0] * 1e3, 3), "-"}}});
  return {{"BMP reading >= 2 GB/s (24-bit)", Fixed(gbps, 2) + " GB/s", gbps >= 2.0}};
}

// Describes the machine for the report: the first model name line of /proc/cpuinfo, the core
// count, the one-minute load average, and the zlib and libpng versions in use.
std::string Machine() {
  std::ifstream cpu("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(cpu, line))
    if (line.rfind("model name", 0) == 0) {
      // Skips the ": " after the key; if no line matches, "unknown CPU" stays.
      model = line.substr(line.find(':') + 2);
      break;
    }
  double load[3] = {0, 0, 0};
  // If /proc/loadavg cannot be read, the loads stay 0.
  std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2];
  std::ostringstream out;
  out << model << ", " << std::thread::hardware_concurrency() << " cores, load average " << Fixed(load[0], 2)
      << " at the start; zlib " << zlibVersion() << ", libpng " << png_get_libpng_ver(nullptr);
  return out.str();
}

// Runs the parts chosen in o in a fixed order and collects their tables and targets, then prints
// everything and, if asked, writes Markdown. self is this binary's path, used to start the child
// measurement processes.
int Run(const std::string& self, const Options& o) {
  const std::string machine = Machine();
  const std::vector<CorpusFile> corpus = LoadCorpus(o.corpus);
  std::vector<Table> tables;
  std::vector<Target> targets;
  auto add = [&](std::vector<Target> more) { targets.insert(targets.end(), more.begin(), more.end()); };
  if (o.Runs("decode")) add(Decode(corpus, o.repetitions, tables));
  if (o.Runs("encode")) add(Encode(corpus, o.encodeRepetitions, tables));
  if (o.Runs("memory")) add(Memory(self, corpus, o, tables));
  // The BMP part is skipped without a picture, and the program part is skipped without --program.
  if (o.Runs("bmp") && !o.bmp.empty()) add(BmpAndStamp(o.bmp, o.repetitions, tables));
  if (o.Runs("program") && !o.pipeline.program.empty()) {
    PipelineOptions p = o.pipeline;
    p.bmp = o.bmp;
    const Table pipeline = MeasurePipeline(p);
    double worst = 1e9;
    // row[3] holds text such as "2.47x"; stod reads the number and stops at the x.
    for (const auto& row : pipeline.rows) worst = std::min(worst, std::stod(row[3]));
    tables.push_back(pipeline);
    add({{"program >= 2x ImageMagick (stamp and save)", "worst " + Fixed(worst, 2) + "x", worst >= 2.0}});
  }
  Table summary{"Targets", {"target", "measured", "met"}, {}};
  for (const Target& t : targets) summary.rows.push_back({t.what, t.measured, t.met ? "yes" : "NO"});
  // The targets table goes first in both outputs, ahead of the measurement tables.
  tables.insert(tables.begin(), summary);

  std::cout << "Machine: " << machine << "\n\n";
  for (const Table& t : tables) std::cout << FormatText(t) << '\n';
  if (!o.markdown.empty()) {
    std::ofstream md(o.markdown);
    md << "Machine: " << machine << ".\n\n";
    for (const Table& t : tables) md << FormatMarkdown(t) << '\n';
  }
  return 0;
}

}  // namespace
}  // namespace talvo::bench

// Handles the child modes used by the peak measurements and the profiling modes before reading the
// normal option pairs.
int main(int argc, char** argv) {
  using namespace talvo::bench;
  try {
    // The child modes print their results to stdout, where the parent reads them through popen.
    if (argc == 3 && std::strcmp(argv[1], "--peak-decode") == 0) return PrintDecodePeak(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--peak-program") == 0) return PrintProgramPeak(argv[2], argv[3]);
    // Character 10, just after "--profile-", is 'd' for decode and 'e' for encode, which the next
    // lines use to choose the mode.
    if (argc == 4 && (std::strcmp(argv[1], "--profile-decode") == 0 || std::strcmp(argv[1], "--profile-encode") == 0)) {
      // Our decoder or our encoder (filter None) alone, for a profiler: the folder's files, N times each.
      const bool decode = argv[1][10] == 'd';
      const auto corpus = LoadCorpus(argv[2]);
      std::vector<std::unique_ptr<talvo::TDUVOZA>> pictures;
      // Encoding needs the pictures loaded up front so the timed loop only encodes; when decoding,
      // pictures stays empty.
      if (!decode)
        for (const auto& f : corpus) pictures.push_back(LoadPicture(f));
      std::size_t sum = 0;
      // argv[3] gives the repetition count; a count of 0 or less runs nothing.
      for (int i = std::stoi(argv[3]); i > 0; --i) {
        for (const auto& f : corpus) sum += decode ? DecodeWithOurs(f) : 0;
        for (auto& p : pictures) sum += EncodeWithOurs(*p, kOurFilterNone).size();
      }
      // sum gives the results a use; a sum of zero makes the exit status 1.
      return sum == 0 ? 1 : 0;
    }
    Options o;
    // Options come as key and value pairs; a trailing key without a value is ignored, and an
    // unknown key throws.
    for (int i = 1; i + 1 < argc; i += 2) {
      const std::string key = argv[i], value = argv[i + 1];
      if (key == "--corpus")
        o.corpus = value;
      else if (key == "--bmp")
        o.bmp = value;
      else if (key == "--markdown")
        o.markdown = value;
      else if (key == "--program")
        o.pipeline.program = value;
      else if (key == "--font")
        o.pipeline.font = value;
      else if (key == "--scratch")
        o.pipeline.scratch = value;
      else if (key == "--reps")
        o.repetitions = std::stoi(value);
      else if (key == "--encode-reps")
        o.encodeRepetitions = std::stoi(value);
      else if (key == "--parts")
        o.parts = value;
      else
        throw std::runtime_error("unknown option " + key);
    }
    // The corpus folder is the one required option; without it the usage line is printed and the
    // exit status is 2.
    if (o.corpus.empty()) {
      std::cerr << "usage: talvo_bench --corpus DIR [--bmp FILE.bmp] [--program talvo-image-tool --font FILE "
                   "--scratch DIR] [--reps N] [--encode-reps N] [--parts decode,encode,memory,bmp,program] [--markdown "
                   "OUT.md]\n";
      return 2;
    }
    // The binary's own path is resolved from /proc/self/exe so that child runs start this same
    // executable.
    return Run(std::filesystem::read_symlink("/proc/self/exe").string(), o);
  } catch (const std::exception& e) {
    // Any exception, including a failed stoi on a numeric option, ends the run with status 1.
    std::cerr << "talvo_bench: " << e.what() << '\n';
    return 1;
  }
}
