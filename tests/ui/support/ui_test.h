#pragma once
// The GUI tests: QTest classes registered by name and run by one executable
// on the offscreen platform, each with its own settings and runtime folders.
#include <QObject>
#include <QString>
#include <functional>

using TestFactory = std::function<QObject*()>;
bool RegisterUiTest(const char* name, TestFactory factory);

#define REGISTER_UI_TEST(Class) \
  static const bool registered##Class = RegisterUiTest(#Class, [] { return new Class; })

// The folder screenshots are written to.
QString ScreenshotFolder();
// The folder holding the built programs.
QString BinaryFolder();
// Calls inspect with the next modal widget that appears, then closes it with
// accept (within the calling test's event loop).
void HandleNextModal(std::function<void(QWidget*)> inspect);
