#include "ui/mainframe/process_list.h"

#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>

#include "ui/mainframe/icons.h"

namespace {

const QColor kLastRowColour(200, 200, 200);
const QString kSeparator = QStringLiteral("\n") + QString(68, QLatin1Char('-'));

QIcon StatusIcon(std::uint8_t status) {
  switch (status) {
    case LOG_ABORTED: return AppIcon("status-error");
    case LOG_COMPLETED: return AppIcon("status-success");
    default: return AppIcon("status-info");
  }
}

QTableWidgetItem* HeaderItem(const char* text, const char* icon) {
  auto* item = new QTableWidgetItem(AppIcon(icon), QString::fromLatin1(text));
  item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return item;
}

}  // namespace

QString FormatLogTime(const QDateTime& time) {
  return QLocale::c().toString(time, QStringLiteral("ddd MMM dd yyyy HH:mm:ss"));
}

CQVProcessList::CQVProcessList(QWidget* parent) : QTableWidget(0, 3, parent) {
  setObjectName(QStringLiteral("processList"));
  setHorizontalHeaderItem(0, HeaderItem("Process Name", "log-process"));
  setHorizontalHeaderItem(1, HeaderItem("Description", "log-description"));
  setHorizontalHeaderItem(2, HeaderItem("Log Time", "log-time"));
  setColumnWidth(0, 265);
  setColumnWidth(1, 299);
  setColumnWidth(2, 200);  // the last column takes the remaining width
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setShowGrid(true);
  setIconSize(QSize(16, 16));
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setWordWrap(false);
}

void CQVProcessList::AppendEntry(LOGENTRY& entry) {
  entry.logTime = FormatLogTime(QDateTime::currentDateTime());
  const int row = rowCount();
  insertRow(row);
  setItem(row, 0, new QTableWidgetItem(StatusIcon(entry.status), entry.processName));
  setItem(row, 1, new QTableWidgetItem(entry.description));
  setItem(row, 2, new QTableWidgetItem(entry.logTime));
  PaintLastRowGrey();
  scrollToItem(item(row, 0));
  // A row appended as the pane appears (or as a scroll bar comes) is scrolled
  // to with the old viewport; once the layout has settled, the whole newest
  // row is brought into view.
  QTimer::singleShot(0, this, [this] { scrollToBottom(); });
  emit rowsChanged();
}

void CQVProcessList::Clear() {
  setRowCount(0);
  emit rowsChanged();
}

void CQVProcessList::PaintLastRowGrey() {
  const int last = rowCount() - 1;
  for (int row = 0; row <= last; ++row) {
    for (int column = 0; column < columnCount(); ++column) {
      if (QTableWidgetItem* cell = item(row, column)) {
        cell->setBackground(row == last ? QBrush(kLastRowColour) : QBrush());
        // Dark themes draw light text, which would vanish on the grey row.
        cell->setForeground(row == last ? QBrush(Qt::black) : QBrush());
      }
    }
  }
}

QString CQVProcessList::LogText() const {
  QString text = QStringLiteral("------------------------Quorvel Retrova v1.0.1  Process Log------------------------\n\n");
  text += kSeparator;
  for (int row = 0; row < rowCount(); ++row) {
    text += QStringLiteral("\n") + item(row, 0)->text();
    text += QStringLiteral("\n\t\t") + item(row, 1)->text();
    text += QStringLiteral("\n\t\t") + item(row, 2)->text();
    text += kSeparator;
  }
  return text;
}

bool CQVProcessList::SaveText(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The layout is a Windows text file: CR LF line ends, the locale's 8-bit
  // character set, no byte-order mark.
  QString text = LogText();
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const QByteArray bytes = text.toLocal8Bit();
  return file.write(bytes) == bytes.size() && file.flush();
}
