// main of the modern front end's desktop test programs: the private X server must run before
// the Qt application connects to a display, so it starts first and lives for the whole run.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/xvfb_session.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1920, 1080);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
