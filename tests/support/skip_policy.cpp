#include "tests/support/skip_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Turns a skip into a failure as the test ends. End events reach the listeners
// last-added first, so the result printer already sees the failure.
class FailSkippedTests final : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    if (test.result()->Skipped()) ADD_FAILURE() << "skipped, but RETROVA_REQUIRE_ALL=1: every test must run here";
  }
};

}  // namespace

bool SkipsAreFailures() {
  const char* required = std::getenv("RETROVA_REQUIRE_ALL");
  return required != nullptr && std::strcmp(required, "1") == 0;
}

void FailSkippedTestsWhenRequired() {
  if (SkipsAreFailures()) testing::UnitTest::GetInstance()->listeners().Append(new FailSkippedTests);
}
