// Fuzz target: the PNG decoder's header-only read (no target bitmap), as the
// info command runs it. Any input must either be read or raise the codec's
// exception, and a read never produces image rows.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/io/Stream.h"
#include "png/read/PngReadStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  talvo::TDUVOZAReadStream decoder;
  try {
    talvo::TMemoryStream stream(bytes);
    decoder.ReadFromStream(nullptr, stream, 0);
  } catch (const talvo::EInvalidGraphic&) {
    return 0;
  }
  talvo::fuzz::Require(decoder.Width >= 0 && decoder.Height >= 0, "negative size after a header read");
  return 0;
}
