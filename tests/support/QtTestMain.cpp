// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for tests that need a QApplication (widgets, timers, queued calls).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // ctest lists the tests without the test environment: never need a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
