// One QApplication per test process, headless, with a private set of XDG folders
// so that no test ever reads or writes the developer's own settings or calendars.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/environment.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  testsupport::ProcessEnvironment environment;  // before anything reads XDG paths
  QApplication app(argc, argv);
  QApplication::setApplicationName("quenby");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
