#pragma once
// The GUI tests: QTest classes registered by name and run by one executable
// on the offscreen platform, each with its own settings and runtime folders.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>
#include <functional>

#include "tests/support/skip_policy.h"

using TestFactory = std::function<QObject*()>;
bool RegisterUiTest(const char* name, TestFactory factory);

#define REGISTER_UI_TEST(Class) \
  static const bool registered##Class = RegisterUiTest(#Class, [] { return new Class; })

// The folder screenshots are written to.
QString ScreenshotFolder();
// The folder holding the built programs.
QString BinaryFolder();
// Skips the running test function for want of a tool or a privilege: the
// class then exits 77, which ctest reports as skipped, never as passed. Fails
// it instead under RETROVA_REQUIRE_ALL=1.
#define UI_SKIP(why)                                                                               \
  do {                                                                                             \
    const QByteArray uiSkipReason(why);                                                            \
    if (SkipsAreFailures()) QFAIL(("cannot run (RETROVA_REQUIRE_ALL=1): " + uiSkipReason).constData()); \
    NoteSkippedTest();                                                                             \
    QSKIP(uiSkipReason.constData());                                                               \
  } while (false)
void NoteSkippedTest();

// Calls inspect with the next modal widget that appears, then closes it with
// accept (within the calling test's event loop).
void HandleNextModal(std::function<void(QWidget*)> inspect);
