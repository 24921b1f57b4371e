#include "platform/bmp/BmpRle.h"

#include <algorithm>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/bmp/BmpFormat.h"

namespace talvo::bmp {
namespace {

constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

void PutNibble(std::uint8_t* row, int x, unsigned value) {
  std::uint8_t& byte = row[x >> 1];
  byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F))
                 : static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
}

// Walks the image in data order and hands out room for runs. Encoders may
// run on into the row's padding (up to its 4-byte boundary); pixels there
// are dropped. A run beyond the padding, or below the last row, is refused.
class RunTarget {
 public:
  RunTarget(TBitmap& bitmap, bool topDown)
      : bitmap_(bitmap), topDown_(topDown), paddedWidth_(bitmap.RowBytes() * 8 / bitmap.BitsPerPixel()) {}

  // The current row, for a run of count pixels from X(); *visible receives
  // how many of them lie inside the picture.
  std::uint8_t* Claim(int count, int* visible) {
    if (y_ >= bitmap_.Height()) throw EInvalidGraphic(kRlePastImage);
    if (count > paddedWidth_ - x_) throw EInvalidGraphic(kRlePastRow);
    *visible = std::clamp(bitmap_.Width() - x_, 0, count);
    return bitmap_.ScanLine(topDown_ ? y_ : bitmap_.Height() - 1 - y_);
  }
  int X() const { return x_; }
  void Advance(int count) { x_ += count; }
  void EndLine() {
    x_ = 0;
    if (y_ < bitmap_.Height()) ++y_;
  }
  void Move(int dx, int dy) {
    x_ += dx;
    y_ += dy;
    if (x_ > paddedWidth_ || y_ > bitmap_.Height()) throw EInvalidGraphic(kRlePastImage);
  }
  bool AllRowsDone() const { return y_ >= bitmap_.Height(); }

 private:
  TBitmap& bitmap_;
  bool topDown_;
  int paddedWidth_;  // pixels that fit in a row including its padding
  int x_ = 0;
  int y_ = 0;
};

// A forward reader over the RLE bytes; running out raises kTruncated.
class RleBytes {
 public:
  explicit RleBytes(std::span<const std::uint8_t> data) : data_(data) {}
  bool Has(std::size_t count) const { return data_.size() - pos_ >= count; }
  const std::uint8_t* Take(std::size_t count) {
    if (!Has(count)) throw EInvalidGraphic(kTruncated);
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += count;
    return p;
  }
  // Absolute runs are padded to a 16-bit boundary; a missing final pad byte is tolerated.
  void SkipPad(std::size_t runBytes) {
    if ((runBytes & 1) != 0 && Has(1)) ++pos_;
  }
  std::size_t Consumed() const { return pos_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

void EncodedRun(RunTarget& target, int bits, int count, std::uint8_t value) {
  int visible = 0;
  std::uint8_t* row = target.Claim(count, &visible);
  const int x = target.X();
  if (bits == 8) {
    std::memset(row + x, value, static_cast<std::size_t>(visible));
  } else {
    for (int i = 0; i < visible; ++i) PutNibble(row, x + i, (i & 1) ? value & 0x0F : value >> 4);
  }
  target.Advance(count);
}

void AbsoluteRun(RunTarget& target, RleBytes& bytes, int bits, int count) {
  const std::size_t runBytes = bits == 8 ? static_cast<std::size_t>(count) : static_cast<std::size_t>(count + 1) / 2;
  int visible = 0;
  std::uint8_t* row = target.Claim(count, &visible);
  const std::uint8_t* src = bytes.Take(runBytes);
  const int x = target.X();
  if (bits == 8) {
    std::memcpy(row + x, src, static_cast<std::size_t>(visible));
  } else {
    for (int i = 0; i < visible; ++i) PutNibble(row, x + i, (i & 1) ? src[i >> 1] & 0x0F : src[i >> 1] >> 4);
  }
  bytes.SkipPad(runBytes);
  target.Advance(count);
}

}  // namespace

std::size_t DecodeRle(std::span<const std::uint8_t> data, int bits, bool topDown, TBitmap& bitmap) {
  RunTarget target(bitmap, topDown);
  RleBytes bytes(data);
  for (;;) {
    if (!bytes.Has(2) && target.AllRowsDone()) break;  // rows all closed; a missing end marker is tolerated
    const std::uint8_t* op = bytes.Take(2);
    if (op[0] != kEscape) {
      EncodedRun(target, bits, op[0], op[1]);
    } else if (op[1] == kEndOfLine) {
      target.EndLine();
    } else if (op[1] == kEndOfBitmap) {
      break;
    } else if (op[1] == kDelta) {
      const std::uint8_t* delta = bytes.Take(2);
      target.Move(delta[0], delta[1]);
    } else {
      AbsoluteRun(target, bytes, bits, op[1]);
    }
  }
  return bytes.Consumed();
}

}  // namespace talvo::bmp
