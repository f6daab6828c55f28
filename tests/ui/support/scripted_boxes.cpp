/*
 * Answers the program's message boxes and its name, file and folder questions from queues that a
 * test fills beforehand, recording each question so the test can check what was asked. An empty
 * queue gives the cancelling answer. For a question box, it also fails the test.
 */
#include "tests/ui/support/scripted_boxes.h"

#include <QTest>

BoxAnswer ScriptedMessageBoxes::Show(QWidget*, const QString& text, const QString& caption, frontend::MessageIcon icon,
                                     BoxButtons buttons) {
  shown.push_back({text, caption, icon, buttons});
  // An Ok-only box has nothing to choose, so it uses no scripted answer and does not call
  // whileAsking.
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  // Runs while the question is still open, before its answer is taken.
  if (whileAsking) whileAsking();
  if (answers.empty()) {
    // A question the test did not expect: the test fails, naming it, and the
    // program goes on as if the person had cancelled.
    QTest::qFail(qPrintable(QStringLiteral("a question nobody scripted: ") + text), __FILE__, __LINE__);
    return BoxAnswer::Cancel;
  }
  const BoxAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::u16string> ScriptedMessageBoxes::AskNewName(QWidget*, const std::u16string& oldName) {
  renameQuestions.push_back(oldName);
  // With no scripted name the rename is refused, but the old name stays recorded.
  if (newNames.empty()) return std::nullopt;
  std::optional<std::u16string> name = newNames.front();
  newNames.pop_front();
  return name;
}

QString ScriptedMessageBoxes::AskSaveFileName(QWidget*, const QString&, const QString& proposedName, const QString&) {
  lastProposedName = proposedName;
  if (saveFileNames.empty()) return {};
  const QString name = saveFileNames.front();
  saveFileNames.pop_front();
  return name;
}

namespace {
// An empty queue gives an empty string.
QString TakeFront(std::deque<QString>& queue) {
  if (queue.empty()) return {};
  const QString front = queue.front();
  queue.pop_front();
  return front;
}
}  // namespace

QString ScriptedMessageBoxes::AskOpenFileName(QWidget*, const QString& filter, const QString&) {
  lastOpenFilter = filter;
  return TakeFront(openFileNames);
}

QString ScriptedMessageBoxes::AskFolder(QWidget*, const QString&) { return TakeFront(folders); }
