#pragma once
// TPNGInflater, the decoder's zlib glue: image data into filtered rows.
// The inflate context turns the zlib stream of the image data into filtered
// rows. It returns int as zlib does: 0 (or 1 at
// the stream end) for success, a negative value for failure; the decoder
// turns failures into its exception.
#include <cstdint>
#include <functional>
#include <memory>

namespace talvo {

inline constexpr int kInflateInputSize = 32768;

// The image data decompressor. Its feed routine is called whenever zlib has
// used up the input: it puts compressed bytes into InputBuffer() and calls
// SetInput, and returns 0, or anything else to fail the read.
class TPNGInflater {
 public:
  using TFeedRoutine = std::function<int(TPNGInflater&)>;

  TPNGInflater();
  ~TPNGInflater();
  TPNGInflater(const TPNGInflater&) = delete;
  TPNGInflater& operator=(const TPNGInflater&) = delete;

  std::uint8_t* InputBuffer() { return input_.get(); }
  // Hands zlib count bytes from the start of InputBuffer().
  void SetInput(int count);
  // Hands zlib count bytes that stay in the caller's memory (read in place)
  // until zlib has used them up and the feed routine runs again.
  void SetExternalInput(const std::uint8_t* data, std::int64_t count);

  TFeedRoutine Feed;
  int InputBufferSize = 0;

 private:
  friend int InflaterInit(TPNGInflater&);
  friend int InflaterRead(TPNGInflater&, std::uint8_t*, int, int*);
  friend void InflaterReset(TPNGInflater&);
  friend void InflaterFree(TPNGInflater&);

  struct ZState;
  std::unique_ptr<ZState> z_;
  std::unique_ptr<std::uint8_t[]> input_;
};

// Allocates the input buffer and starts inflation of the zlib format with a
// 32 KiB window; releases an earlier state first. 0, or -1 on failure.
int InflaterInit(TPNGInflater& inflater);
// Inflates exactly count bytes to out. Returns the last zlib result (0, or 1
// at the stream end) when all were produced; otherwise the first negative zlib
// result, the feed routine's non-zero result, or -1 when the stream ended (or
// asked for a dictionary) before count bytes were produced.
// produced, when given, receives the bytes written to out, also on failure.
int InflaterRead(TPNGInflater& inflater, std::uint8_t* out, int count, int* produced = nullptr);
// Resets the inflate stream for a new image and empties the input.
void InflaterReset(TPNGInflater& inflater);
// Releases the input buffer and ends the inflate stream; safe to repeat.
void InflaterFree(TPNGInflater& inflater);

}  // namespace talvo
