#include "platform/text/FontSetup.h"

namespace talvo {

// GDI's font mapper resolves the Japanese face names itself (through the
// system's font substitutes), so there is nothing to add.
bool InstallFontAliases() { return true; }

}  // namespace talvo
