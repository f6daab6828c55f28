// GoogleTest's main, with skips failing under RETROVA_REQUIRE_ALL=1.
#include <gtest/gtest.h>

#include "tests/support/skip_policy.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  FailSkippedTestsWhenRequired();
  return RUN_ALL_TESTS();
}
