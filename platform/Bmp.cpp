#include "platform/Bmp.h"

#include "platform/Exceptions.h"

// Placeholder: the BMP reader and writer land with the BMP work.
namespace talvo {

void ReadBmp(TStream&, TBitmap&) { throw EInvalidGraphic("BMP reading is not available yet"); }
void WriteBmp(TStream&, const TBitmap&) { throw EInvalidGraphic("BMP writing is not available yet"); }
void ReadDib(std::span<const std::uint8_t>, TBitmap&) { throw EInvalidGraphic("DIB reading is not available yet"); }
std::vector<std::uint8_t> WriteDib(const TBitmap&) { throw EInvalidGraphic("DIB writing is not available yet"); }

}  // namespace talvo
