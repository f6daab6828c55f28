// GoogleTest main for the widget tests: one QApplication, offscreen unless the
// caller chose a platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/skip_policy.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  FailSkippedTestsWhenRequired();
  return RUN_ALL_TESTS();
}
