#pragma once
// Whether a test that cannot run here fails instead of skipping. CI sets
// RETROVA_REQUIRE_ALL=1: it runs as root with every package installed, so a
// skip there can only mean a fixture that broke.
bool SkipsAreFailures();
// Makes GoogleTest fail each skipped test when SkipsAreFailures() (call after
// InitGoogleTest, before RUN_ALL_TESTS).
void FailSkippedTestsWhenRequired();
