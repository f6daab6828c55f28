#include "ui/mainframe/icons.h"

#include <QPainter>
#include <QSvgRenderer>

QIcon AppIcon(const char* name) {
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name)));
}

QPixmap AppPicture(const char* name, QSize size) {
  QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(QString::fromLatin1(name)));
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}
