#pragma once
// The system's colour and font choosers.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/image/Color.h"

namespace talvo::win32 {

// ChooseColorW opened on initial; nothing when cancelled.
std::optional<TColor> ChooseColorDialog(HWND owner, TColor initial);

// ChooseFontW opened on initialFace (UTF-8): ordinary character sets only,
// effects shown, existing faces only, size 9 only. Gives the face the user
// picked, initialFace itself (byte for byte) when confirmed without picking
// one, nothing when cancelled.
std::optional<std::string> ChooseFontDialog(HWND owner, const std::string& initialFace);

}  // namespace talvo::win32
