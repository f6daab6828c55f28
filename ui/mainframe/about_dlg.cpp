/*
 * Draws the About window: a fixed-size picture with a scrolling credits control placed on it and a
 * Close button near its lower right corner. The credits control renders all lines once into
 * textImage_. On each 40 ms timer tick it copies the visible part into work_ at the current
 * position, and paintEvent draws work_. The position falls by one pixel per tick and wraps around.
 * Because the window has no frame, pressing the left button anywhere and dragging moves it.
 */
#include "ui/mainframe/about_dlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/mainframe/icons.h"

namespace {

constexpr QSize kTextImageSize(310, 300);
constexpr QSize kWorkSize(310, 224);  // the visible window onto the text
constexpr QSize kPictureSize(560, 360);
const QColor kCreditsGrey(155, 155, 155);

}  // namespace

CTXtndAboutCtrl::CTXtndAboutCtrl(const QString& credits, QWidget* parent)
    : QWidget(parent), textImage_(kTextImageSize, QImage::Format_RGB32), work_(kWorkSize, QImage::Format_RGB32) {
  setObjectName(QStringLiteral("credits"));
  setFixedSize(kWorkSize);
  RenderText(credits);
  // The scroll starts with the text just below the visible window: position_ equals the height,
  // 224, so the first tick shows nothing.
  position_ = height();
  connect(&timer_, &QTimer::timeout, this, &CTXtndAboutCtrl::Tick);
  timer_.start(40);
}

void CTXtndAboutCtrl::RenderText(const QString& credits) {
  // Filling with the background grey first makes the parts between the text lines match work_'s
  // fill.
  textImage_.fill(kCreditsGrey);
  QPainter painter(&textImage_);
  painter.setRenderHint(QPainter::TextAntialiasing);
  int y = 0;
  for (const QString& line : credits.split(QLatin1Char('\n'))) {
    QFont font(QStringLiteral("DejaVu Sans"));
    QString text = line;
    QColor colour(255, 254, 253);
    // A leading tab marks a title, drawn 20 pixels high, bold and dark; a leading carriage return
    // marks a heading, drawn 14 pixels high, bold and white. The marker character itself is
    // dropped from the drawn text.
    if (line.startsWith(QLatin1Char('\t'))) {
      font.setPixelSize(20);
      font.setBold(true);
      colour = QColor(20, 10, 0);
      text = line.mid(1);
    } else if (line.startsWith(QLatin1Char('\r'))) {
      font.setPixelSize(14);
      font.setBold(true);
      colour = Qt::white;
      text = line.mid(1);
    } else {
      font.setPixelSize(14);
    }
    painter.setFont(font);
    painter.setPen(colour);
    // Each line moves y down by its own font's height, so titles take more room than plain lines,
    // and an empty line still advances by one line.
    const int lineHeight = QFontMetrics(font).height();
    painter.drawText(QRect(0, y, kTextImageSize.width(), lineHeight), Qt::AlignLeft | Qt::TextSingleLine, text);
    y += lineHeight;
  }
}

void CTXtndAboutCtrl::Tick() {
  work_.fill(kCreditsGrey);
  QPainter painter(&work_);
  // visible is the number of rows from position_ to the widget's bottom. Drawing the text's top
  // rows there makes the text rise: with height 224 and position 200, the text's top 24 rows show
  // from y 200.
  const int visible = height() - position_;
  if (visible > 0) {
    painter.drawImage(QPoint(0, position_), textImage_, QRect(0, 0, kTextImageSize.width(), visible));
  }
  --position_;
  // Once the text has risen 300 pixels above the top, the height of the text image, it starts
  // again from below the window.
  if (position_ < -300) position_ = height();
  // update only schedules paintEvent, which draws the finished work_ image.
  update();
}

void CTXtndAboutCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), work_);
}

QString CAboutDlg::CreditsText() {
  return QStringLiteral(
      "\tQuorvel Retrova\n"
      "Version 1.0.1\n"
      "\n"
      "\rWhat it does\n"
      "Finds deleted and lost files on\n"
      "FAT12, FAT16, FAT32, exFAT and\n"
      "NTFS volumes,\n"
      "whole disks and image files,\n"
      "and copies them to another drive.\n"
      "It never writes to the source.\n"
      "\n"
      "\rEngine\n"
      "Volume recognition, file-system\n"
      "scans and signature search\n"
      "\n"
      "\rDesktop application\n"
      "Built with Qt 6 Widgets\n"
      "\n"
      "\rThanks\n"
      "To everyone who tested it\n"
      "with the only copy of their photos.\n");
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(QStringLiteral("About Quorvel Retrova"));
  // The translucent background lets transparent parts of the picture show through the borderless
  // window.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kPictureSize);
  auto* credits = new CTXtndAboutCtrl(CreditsText(), this);
  credits->move(220, 76);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setFixedWidth(96);
  // The button's right edge sits 28 pixels in from the picture's right edge, and its bottom sits
  // 18 pixels above the picture's bottom.
  close->move(kPictureSize.width() - 96 - 28, kPictureSize.height() - close->sizeHint().height() - 18);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  close->setFocus();
}

void CAboutDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, AppPicture("about", kPictureSize));
}

void CAboutDlg::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a drag; other buttons go to the base class.
  if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  dragging_ = true;
  // dragOffset_ is the press point relative to the window's top-left corner, so each move keeps
  // that point under the pointer.
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CAboutDlg::mouseMoveEvent(QMouseEvent* event) {
  // The window follows the pointer only while the left button is held.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
}
