#pragma once
// EDUVOZA, the PNG codec's exception.
#include "platform/Exceptions.h"

namespace talvo {

// The codec's exception: a fixed English message that names the stage.
class EDUVOZA : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

}  // namespace talvo
