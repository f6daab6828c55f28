/*
 * Collects test classes in a name-keyed registry as static initialisers call RegisterUiTest; main
 * then builds only the class named by the first argument and passes the remaining arguments to
 * QTest. The environment variables are set before QApplication is constructed, so each run gets
 * fresh temporary config and runtime folders and the offscreen platform. A run that passes but
 * noted a skip exits 77.
 */
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

#include "tests/ui/support/ui_test.h"

namespace {

// A function-local static, so registrations made by other files' static initialisers find the map
// already built, whatever order those initialisers run in.
std::map<std::string, TestFactory>& Registry() {
  static std::map<std::string, TestFactory> tests;
  return tests;
}

int skippedTests = 0;
constexpr int kSkippedExitStatus = 77;

}  // namespace

bool RegisterUiTest(const char* name, TestFactory factory) {
  Registry()[name] = std::move(factory);
  return true;
}

QString ScreenshotFolder() {
  const QString folder = qEnvironmentVariable("RETROVA_SCREENSHOT_DIR");
  return folder.isEmpty() ? QStringLiteral(".") : folder;
}

QString BinaryFolder() { return qEnvironmentVariable("RETROVA_BIN_DIR"); }

void NoteSkippedTest() { ++skippedTests; }

void HandleNextModal(std::function<void(QWidget*)> inspect) {
  // Polls every 10 ms, because the modal widget appears inside its own event loop; the timer
  // deletes itself on the first hit, and a modal widget that is not a QDialog is inspected but
  // left open.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    poll->stop();
    poll->deleteLater();
    inspect(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->accept();
  });
  poll->start(10);
}

// Usage: ui_tests <TestClass> [QTest options]
int main(int argc, char** argv) {
  // Settings and the single-instance lock go to folders of this run only.
  QTemporaryDir config, runtime;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // With no argument the known names are listed and the exit is 0; with an unknown name they are
  // listed and the exit is 2.
  if (argc < 2 || Registry().count(argv[1]) == 0) {
    for (const auto& entry : Registry()) qInfo("%s", entry.first.c_str());
    return argc < 2 ? 0 : 2;
  }
  std::unique_ptr<QObject> test(Registry().at(argv[1])());
  // The program name replaces the class name, so argv + 1 is an ordinary QTest command line.
  argv[1] = argv[0];
  if (QTest::qExec(test.get(), argc - 1, argv + 1) != 0) return 1;
  return skippedTests > 0 ? kSkippedExitStatus : 0;
}
