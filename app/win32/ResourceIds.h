#pragma once
// Identifiers of the resources compiled into the program (resources.rc.in).
// Kept free of C++ so that the resource compiler can read it too.

#define TALVO_PICTURE_BACKGROUND 101
#define TALVO_PICTURE_SAMPLE 102
#define TALVO_PICTURE_ICON 103
