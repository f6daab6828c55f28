#pragma once
// CHelpWindow: the help pages that come with the program, shown in a window
// of its own, so help opens whether or not a web browser is installed. Links
// between the pages stay in the window; links out of them (web pages, mail)
// go to the system's handler.
#include <QMainWindow>
#include <QUrl>

class QTextBrowser;

class CHelpWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit CHelpWindow(QWidget* parent = nullptr);

  // Shows page (a file of the help folder, "index.htm" for the contents) and
  // brings the window to the front.
  void ShowPage(const QString& page);
  // Shows a help file by its URL (as the wizard asks for a topic).
  void ShowUrl(const QUrl& url);
  QTextBrowser& browser() { return *browser_; }

 private:
  QTextBrowser* browser_;
};
