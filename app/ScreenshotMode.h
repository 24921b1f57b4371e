#pragma once
// A hidden start-up mode for looking at the windows without a person: saves
// pictures of the main window and both dialogs into a folder, then returns.
#include <QString>

namespace talvo {

class TForm1;

// Shows form, saves main.png, context-menu.png (the whole screen with the
// window's context menu open), settings.png, settings-transparent.png,
// colour-chooser.png, font-chooser.png, about.png and screen.png (the whole
// screen with the settings dialog over the main window) into folder. Returns 0
// when every picture was saved.
int SaveScreenshots(TForm1& form, const QString& folder);

}  // namespace talvo
