#pragma once
// The one way the user interface asks the user something or tells them
// something in a box. The application uses real dialogs; tests install a
// scripted service so that no test ever waits on a dialog.
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "frontend/message_icon.h"

class QMessageBox;
class QWidget;

enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // A modal box on owner (none: application modal). An empty caption shows
  // the application title.
  virtual BoxAnswer Show(QWidget* owner, const QString& text, const QString& caption,
                         frontend::MessageIcon icon, BoxButtons buttons) = 0;
  // Asks for a name to use in place of oldName; nothing means declined.
  virtual std::optional<std::u16string> AskNewName(QWidget* owner, const std::u16string& oldName) = 0;
  // The save-file question; an empty result means cancelled.
  virtual QString AskSaveFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                                  const QString& defaultSuffix) = 0;
  // The open-file question for an existing file; an empty result means cancelled.
  virtual QString AskOpenFileName(QWidget* owner, const QString& filter, const QString& defaultSuffix) = 0;
  // A folder question; an empty result means cancelled.
  virtual QString AskFolder(QWidget* owner, const QString& caption) = 0;
};

// Real dialogs. The rename question is answered by the dialog that the save
// commands register; until one is registered every rename is declined.
class QtMessageBoxService final : public MessageBoxService {
 public:
  using NameAsker = std::function<std::optional<std::u16string>(QWidget*, const std::u16string&)>;
  BoxAnswer Show(QWidget* owner, const QString& text, const QString& caption, frontend::MessageIcon icon,
                 BoxButtons buttons) override;
  std::optional<std::u16string> AskNewName(QWidget* owner, const std::u16string& oldName) override;
  QString AskSaveFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                          const QString& defaultSuffix) override;
  QString AskOpenFileName(QWidget* owner, const QString& filter, const QString& defaultSuffix) override;
  QString AskFolder(QWidget* owner, const QString& caption) override;
  static void SetNameAsker(NameAsker asker);
};

// The installed service.
MessageBoxService& MessageBoxes();
// Installs service (not owned); nullptr restores the real dialogs.
void SetMessageBoxService(MessageBoxService* service);

// Makes box at least as wide as its title bar needs, so the title is never cut.
void WidenForTitle(QMessageBox& box);

// Shorthand for a box with an OK button.
void ShowBox(QWidget* owner, const QString& text, const QString& caption, frontend::MessageIcon icon);

inline const QString kAppTitle = QStringLiteral("Quorvel Retrova");
