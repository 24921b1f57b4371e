// The GUI tests' entry: one QApplication for all tests, offscreen unless the
// environment chooses a platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/text/FontSetup.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  talvo::InstallFontAliases();
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
