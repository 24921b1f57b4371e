#pragma once
// Pictures of the program's windows, taken without a person: the three the
// user guide shows, and on request the rest a developer looks at.
#include <QString>

namespace talvo {

class TForm1;

// Saves main-window.png, settings-dialog.png and about-box.png into folder:
// each window at its real size, without the frame. True when all were saved.
bool SaveGuidePictures(TForm1& form, const QString& folder);

// Saves context-menu.png (the whole screen with the window's context menu
// open), settings-transparent.png, colour-chooser.png, font-chooser.png and
// screen.png (the whole screen with the settings dialog over the main window)
// into folder. True when all were saved.
bool SaveDeveloperPictures(TForm1& form, const QString& folder);

}  // namespace talvo
