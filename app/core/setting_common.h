#pragma once
// KirrunSetting, the settings record ("Kirrun" is the product's old name), and
// the version query.
#include <cstdint>
#include <string>

#include "platform/image/Color.h"

namespace talvo {

// The user's choices; a plain value (copies own their text).
struct KirrunSetting {
  bool restore_window = true;
  TColor back_color = clWhite;
  TColor word_color = clBlack;
  bool back_trans = false;
  std::string font_name = "MS UI Gothic";
  bool corner_left = false;
  bool corner_top = false;
  std::string version;
  std::int32_t imagequality = 10;
  std::int32_t format = 0;

  friend bool operator==(const KirrunSetting&, const KirrunSetting&) = default;
};

// The FileVersion text of the version record embedded in the executable file
// at exePath (the build's PROJECT_VERSION for this program); "" when the file
// has none or cannot be read.
std::string QueryFileVersion(const std::string& exePath);

}  // namespace talvo
