/*
 * Loads the browser's SVG icons from the compiled-in resources and keeps them in function-local
 * statics, so each icon is built once, on first use. ItemIcon maps the four indices that
 * ItemIconIndex produces to pictures. FolderTreeIcon returns one of two folder icons, each
 * carrying an open picture for the selected state.
 */
#include "ui/mainframe/browser/browser_icons.h"

#include <array>

// The pictures are compiled into this static library; the linker keeps
// them only when something names their initialiser.
static void InitBrowserResources() { Q_INIT_RESOURCE(browser); }

namespace {

QIcon Load(const char* name) {
  // The static's initialiser registers the resources once, before the first icon is read.
  static const bool loaded = (InitBrowserResources(), true);
  (void)loaded;
  return QIcon(QStringLiteral(":/icons/browser/%1.svg").arg(QLatin1String(name)));
}

QIcon FolderWithOpenPicture(const char* closed, const char* open) {
  QIcon icon = Load(closed);
  const QString openPath = QStringLiteral(":/icons/browser/%1.svg").arg(QLatin1String(open));
  for (int size : {16, 24, 32}) icon.addFile(openPath, QSize(size, size), QIcon::Selected);
  return icon;
}

}  // namespace

int ItemIconIndex(const NODE& node) { return (node.IsLive() ? 0 : 2) + (node.IsFolder() ? 0 : 1); }

const QIcon& ItemIcon(int index) {
  static const std::array<QIcon, 4> icons = {Load("folder"), Load("file"), Load("folder-deleted"),
                                             Load("file-deleted")};
  // Masking with 3 keeps any index within the four icons: index 5 gives the live file.
  return icons[static_cast<std::size_t>(index & 3)];
}

const QIcon& FolderTreeIcon(bool live) {
  static const QIcon liveFolder = FolderWithOpenPicture("folder", "folder-open");
  static const QIcon deletedFolder = FolderWithOpenPicture("folder-deleted", "folder-deleted-open");
  return live ? liveFolder : deletedFolder;
}
