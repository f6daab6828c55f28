#pragma once
// A message-box service that answers from a script and records every box,
// so no test ever waits on a dialog.
#include <deque>
#include <functional>
#include <vector>

#include "ui/mainframe/message_box_service.h"

struct ShownBox {
  QString text;
  QString caption;
  frontend::MessageIcon icon;
  BoxButtons buttons;
};

class ScriptedMessageBoxes final : public MessageBoxService {
 public:
  ScriptedMessageBoxes() { SetMessageBoxService(this); }
  ~ScriptedMessageBoxes() override { SetMessageBoxService(nullptr); }

  BoxAnswer Show(QWidget* owner, const QString& text, const QString& caption, frontend::MessageIcon icon,
                 BoxButtons buttons) override;
  std::optional<std::u16string> AskNewName(QWidget* owner, const std::u16string& oldName) override;
  QString AskSaveFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                          const QString& defaultSuffix) override;
  QString AskOpenFileName(QWidget* owner, const QString& filter, const QString& defaultSuffix) override;
  QString AskFolder(QWidget* owner, const QString& caption) override;

  std::deque<BoxAnswer> answers;  // for boxes with a question; one nobody scripted fails the test
  std::deque<QString> saveFileNames;
  std::deque<QString> openFileNames;  // an unscripted open question is cancelled
  std::deque<QString> folders;
  std::deque<std::optional<std::u16string>> newNames;
  std::vector<ShownBox> shown;
  std::vector<std::u16string> renameQuestions;
  QString lastProposedName;
  QString lastOpenFilter;
  // Runs while a question is open, as a real box would run its own event loop.
  std::function<void()> whileAsking;
};
