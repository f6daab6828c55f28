#pragma once
// CQVProcessList: the list of the "Process Log" pane. One row per event with
// its process name, description and time; the newest row is grey so it
// stands out. Rows are never read back by the program, only saved as text.
#include <QDateTime>
#include <QTableWidget>

#include "ui/mainframe/log_entry.h"

class CQVProcessList : public QTableWidget {
  Q_OBJECT
 public:
  explicit CQVProcessList(QWidget* parent = nullptr);

  // WM_LOG_APPEND: stamps entry's logTime with the current time and appends
  // a row with copies of its texts.
  void AppendEntry(LOGENTRY& entry);
  void Clear();
  // Writes every row in the process-log text layout. Returns false when the
  // file cannot be created; nothing is written then.
  bool SaveText(const QString& path) const;
  // The text that SaveText writes, before line-end and character-set conversion.
  QString LogText() const;

 signals:
  void rowsChanged();

 private:
  void PaintLastRowGrey();
};

// The time text of a row: weekday, month, day, year, then the time,
// for example "Mon Mar 07 2011 14:05:09".
QString FormatLogTime(const QDateTime& time);
