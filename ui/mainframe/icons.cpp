#include "ui/mainframe/icons.h"

#include <QPainter>
#include <QSvgRenderer>

// The pictures are compiled into the library, so they must be registered
// before their first use.
static void LoadResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(retrova);
    return true;
  }();
  (void)loaded;
}

QIcon AppIcon(const char* name) {
  LoadResources();
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name)));
}

QPixmap AppPicture(const char* name, QSize size) {
  LoadResources();
  QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(QString::fromLatin1(name)));
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}
