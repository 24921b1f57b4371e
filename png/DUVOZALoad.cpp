// Loading side of TDUVOZA and its registration (placeholders until the decoder lands).
#include "platform/Picture.h"
#include "png/DUVOZA.h"
#include "png/DUVOZAError.h"
#include "png/DUVOZAMessages.h"

namespace talvo {

void TDUVOZA::LoadFromStream(TStream&) { throw EDUVOZA(messages::kPngLoadNotAvailable); }

void TDUVOZA::ReadData(TStream&) { throw EDUVOZA(messages::kPngLoadNotAvailable); }

void TDUVOZA::Register() { throw EDUVOZA(messages::kPngLoadNotAvailable); }

void TDUVOZA::Unregister() { throw EDUVOZA(messages::kPngLoadNotAvailable); }

}  // namespace talvo
