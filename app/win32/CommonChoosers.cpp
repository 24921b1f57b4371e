/*
 * Wraps the system colour and font choosers. The font chooser runs with a hook procedure that
 * receives the address of a local flag through lCustData and sets that flag when the face list's
 * selection changes. ChooseFontDialog uses the flag to tell a plain confirmation from a real
 * choice, and in the first case returns the initial face unchanged.
 */
#include "app/win32/CommonChoosers.h"

#include <commdlg.h>
#include <dlgs.h>

#include <array>
#include <cwchar>

#include "app/core/StampNotice.h"
#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr int kCustomColourCount = 16;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Notes whether the user picked a face in the chooser's face list.
UINT_PTR CALLBACK WatchFaceList(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is the CHOOSEFONTW given to ChooseFontW. Its lCustData, the address of picked, is kept
  // in the dialog's user data so that later messages can reach the flag.
  if (message == WM_INITDIALOG) {
    const auto* options = reinterpret_cast<const CHOOSEFONTW*>(lParam);
    ::SetWindowLongPtrW(dialog, GWLP_USERDATA, static_cast<LONG_PTR>(options->lCustData));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_SELCHANGE) {
    if (auto* picked = reinterpret_cast<bool*>(::GetWindowLongPtrW(dialog, GWLP_USERDATA))) *picked = true;
  }
  // Returning FALSE leaves every message to the chooser's own handling.
  return FALSE;
}
}  // namespace

std::optional<TColor> ChooseColorDialog(HWND owner, TColor initial) {
  std::array<COLORREF, kCustomColourCount> custom{};
  custom.fill(kWhite);
  CHOOSECOLORW options{};
  options.lStructSize = sizeof(options);
  options.hwndOwner = owner;
  // Only the low three bytes, holding red, green and blue, reach the chooser; for example
  // 0x12345678 opens it on 0x345678.
  options.rgbResult = static_cast<COLORREF>(initial) & 0xFFFFFF;
  options.lpCustColors = custom.data();
  options.Flags = CC_RGBINIT;
  if (!::ChooseColorW(&options)) return std::nullopt;
  return static_cast<TColor>(options.rgbResult);
}

std::optional<std::string> ChooseFontDialog(HWND owner, const std::string& initialFace) {
  LOGFONTW font{};
  const std::wstring face = WideFromUtf8(initialFace);
  // At most LF_FACESIZE - 1 characters are copied, and the zeroed LOGFONTW keeps the last element
  // as the terminator, so a longer face name is cut short.
  wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  font.lfCharSet = DEFAULT_CHARSET;
  {
    const HDC screen = ::GetDC(nullptr);
    // The size becomes a negative height in pixels, meaning character height. With a size of 9 at
    // 96 dots per inch, MulDiv(9, 96, 72) = 12, so lfHeight is -12.
    font.lfHeight = -::MulDiv(kNoticeFontSize, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
  }
  bool picked = false;
  CHOOSEFONTW options{};
  options.lStructSize = sizeof(options);
  options.hwndOwner = owner;
  options.lpLogFont = &font;
  options.Flags = CF_SCREENFONTS | CF_SCRIPTSONLY | CF_EFFECTS | CF_FORCEFONTEXIST | CF_LIMITSIZE |
                  CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
  options.nSizeMin = kNoticeFontSize;
  options.nSizeMax = kNoticeFontSize;
  options.lpfnHook = WatchFaceList;
  options.lCustData = reinterpret_cast<LPARAM>(&picked);
  if (!::ChooseFontW(&options)) return std::nullopt;
  // When the face list was never touched, initialFace is returned exactly as given rather than the
  // face name read back from font.
  if (!picked) return initialFace;
  return Utf8FromWide(font.lfFaceName);
}

}  // namespace talvo::win32
