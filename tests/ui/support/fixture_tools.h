#pragma once
// The formatting tools that make the desktop tests' images. A regular user's
// PATH lacks /sbin and /usr/sbin, where mkfs.vfat and sfdisk live, so they are
// looked for there too. A test skips only when a tool is not installed; when
// the tools are there and the image still cannot be made, the test fails.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "tests/ui/support/ui_test.h"

// The tool's full path, or empty when it is not installed.
inline QString ToolPath(const QString& name) {
  const QString onPath = QStandardPaths::findExecutable(name);
  return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                          : onPath;
}

// The first of the tools that is not installed, or empty.
inline QString MissingTool(const QStringList& tools) {
  for (const QString& tool : tools) {
    if (ToolPath(tool).isEmpty()) return tool;
  }
  return {};
}

// Runs command (a tool, then its arguments) with input on its standard input;
// true when it exits 0, else what it printed goes to the test's log.
inline bool RunFixtureTool(const QStringList& command, const QByteArray& input = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
  QProcess tool;
  tool.setProcessEnvironment(environment);
  tool.setProcessChannelMode(QProcess::MergedChannels);
  const QString program = ToolPath(command.first());
  tool.start(program.isEmpty() ? command.first() : program, command.mid(1));
  if (tool.waitForStarted()) {
    tool.write(input);
    tool.closeWriteChannel();
  }
  const bool ran = tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  if (!ran) qWarning("%s failed: %s", qPrintable(command.join(QLatin1Char(' '))), tool.readAll().constData());
  return ran;
}

// Skips the running test function when one of the tools is not installed.
#define SKIP_UNLESS_INSTALLED(tools)                                                   \
  do {                                                                                 \
    const QString missingTool = MissingTool(tools);                                    \
    if (!missingTool.isEmpty()) UI_SKIP(qPrintable(missingTool + " is not installed")); \
  } while (false)

// After a fixture was made (made: whether it was): skips when one of the
// tools is missing, fails when they are all there and it was not made.
#define VERIFY_FIXTURE(made, tools)                                                                  \
  do {                                                                                               \
    SKIP_UNLESS_INSTALLED(tools);                                                                    \
    QVERIFY2(made, "the tools are installed, but the test's image could not be made (see above)"); \
  } while (false)
