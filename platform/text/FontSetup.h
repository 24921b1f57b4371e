#pragma once
// Process set-up for font lookup outside the drawing surface.

namespace talvo {

// Adds the program's face-name aliases to fontconfig's current configuration,
// so that any fontconfig client in the process (the GUI toolkit included)
// resolves the Japanese face names the same way the drawing surface does.
// Call it before the toolkit builds its font database. Safe to call more than
// once and from several threads; only the first call changes anything.
// Returns whether the aliases are in place.
bool InstallFontAliases();

}  // namespace talvo
