#include "app/core/JpegEncoder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>

// libjpeg's headers need FILE and size_t declared first.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/Exceptions.h"
#include "platform/io/Stream.h"

namespace talvo {
namespace {

constexpr const char* kJpegEncodeFailed = "JPEG encoding failed";
constexpr const char* kJpegEmptyBitmap = "JPEG encoding of an empty bitmap";
constexpr std::size_t kOutputBlockSize = 64 * 1024;

// libjpeg reports errors by calling error_exit, which must not return. It
// jumps back to the setjmp in CompressRows; no C++ object with a destructor
// lives in the frames the jump leaves.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void IgnoreMessage(j_common_ptr) {}

// Destination that hands the encoded bytes to a stream a block at a time, so
// that the whole file is never held in memory. A stream error is kept and
// raised again once libjpeg has unwound (the jump happens outside the catch).
struct StreamDestination {
  jpeg_destination_mgr pub;
  TStream* out;
  std::vector<std::uint8_t> block;
  std::exception_ptr failure;
};

void WriteBlock(j_compress_ptr cinfo, std::size_t count) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  try {
    dest->out->WriteBuffer(dest->block.data(), static_cast<std::int64_t>(count));
  } catch (...) {
    dest->failure = std::current_exception();
  }
  if (dest->failure) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->block.data();
  dest->pub.free_in_buffer = dest->block.size();
}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->block.data();
  dest->pub.free_in_buffer = dest->block.size();
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  // libjpeg wants the whole buffer written out, whatever free_in_buffer says.
  WriteBlock(cinfo, reinterpret_cast<StreamDestination*>(cinfo->dest)->block.size());
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  WriteBlock(cinfo, dest->block.size() - dest->pub.free_in_buffer);
}

// One compression: the libjpeg object and its helpers. The object is
// destroyed on every path by the destructor.
struct Compression {
  jpeg_compress_struct cinfo{};
  ErrorManager error{};
  StreamDestination destination{};
  bool created = false;

  Compression() = default;
  Compression(const Compression&) = delete;
  Compression& operator=(const Compression&) = delete;
  ~Compression() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// What CompressRows hands to libjpeg: rows top to bottom, blue-green-red.
struct RowSource {
  JSAMPROW* rows;
  JDIMENSION width;
  JDIMENSION height;
  int quality;
  const JpegProgress* progress;
};

// The only function that calls setjmp. Returns false when libjpeg reported an
// error. Locals that change after setjmp are not read after the jump.
bool CompressRows(Compression& job, const RowSource& source) {
  jpeg_compress_struct* cinfo = &job.cinfo;
  cinfo->err = jpeg_std_error(&job.error.pub);
  job.error.pub.error_exit = ErrorExit;
  job.error.pub.output_message = IgnoreMessage;
  if (setjmp(job.error.jump) != 0) return false;

  jpeg_create_compress(cinfo);
  job.created = true;
  job.destination.pub.init_destination = InitDestination;
  job.destination.pub.empty_output_buffer = EmptyOutputBuffer;
  job.destination.pub.term_destination = TermDestination;
  cinfo->dest = &job.destination.pub;

  cinfo->image_width = source.width;
  cinfo->image_height = source.height;
  cinfo->input_components = 3;
  // Bitmap rows are blue, green, red; the library reads them in that order.
  cinfo->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_set_quality(cinfo, source.quality, TRUE);

  jpeg_start_compress(cinfo, TRUE);
  int reported = -1;
  while (cinfo->next_scanline < cinfo->image_height) {
    jpeg_write_scanlines(cinfo, &source.rows[cinfo->next_scanline], 1);
    const int percent = static_cast<int>(100u * cinfo->next_scanline / cinfo->image_height);
    if (*source.progress && percent > reported) {
      reported = percent;
      (*source.progress)(percent);
    }
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

void EncodeJpeg(const TBitmap& bitmap, int quality, TStream& out, const JpegProgress& progress) {
  if (bitmap.Empty()) throw EInvalidGraphic(kJpegEmptyBitmap);

  // A 24-bit bitmap is read where it is; any other format through a 24-bit copy.
  std::unique_ptr<TBitmap> converted;
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) converted = bitmap.CopyAs24Bit();
  const TBitmap* copy = converted ? converted.get() : &bitmap;
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(copy->Height()));
  // libjpeg takes non-const rows but only reads them.
  for (int y = 0; y < copy->Height(); ++y) rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(copy->ScanLine(y));

  Compression job;
  job.destination.out = &out;
  job.destination.block.resize(kOutputBlockSize);
  const RowSource source{rows.data(), static_cast<JDIMENSION>(copy->Width()), static_cast<JDIMENSION>(copy->Height()),
                         quality, &progress};
  if (!CompressRows(job, source)) {
    if (job.destination.failure) std::rethrow_exception(job.destination.failure);
    throw EInvalidGraphic(kJpegEncodeFailed);
  }
}

std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality, const JpegProgress& progress) {
  TMemoryStream out;
  EncodeJpeg(bitmap, quality, out, progress);
  return out.TakeBytes();
}

}  // namespace talvo
