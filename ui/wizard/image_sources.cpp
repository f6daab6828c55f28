/*
 * Turns the session's image files into wizard sources, adds them to the drive tree under an "Image
 * Files" node and shows an image's properties. Each size is read once when the sources are made,
 * so the item name and the information lines show the file as it was then.
 */
#include "ui/wizard/image_sources.h"

#include <QFileInfo>
#include <QTreeWidget>

#include "engine/filesystems/file_system_table.h"
#include "engine/volume/drive_records.h"
#include "engine/volume/volume_info.h"
#include "ui/mainframe/icons.h"
#include "ui/wizard/drive_tree.h"

std::vector<IMAGEFILESOURCE> ImageFileSources(const std::vector<SESSIONIMAGEFILE>& images) {
  std::vector<IMAGEFILESOURCE> sources;
  for (const SESSIONIMAGEFILE& image : images) {
    const QFileInfo file(image.path);
    // An image whose path no longer names a regular file is skipped, so the result can be shorter
    // than the input.
    if (!file.isFile()) continue;
    IMAGEFILESOURCE source;
    source.path = image.path;
    source.fileSystemKind = image.fileSystemKind;
    source.size = file.size();
    source.name = QString::fromStdU16String(NameWithSize(image.path.toStdU16String(), source.size));
    sources.push_back(source);
  }
  return sources;
}

std::vector<QTreeWidgetItem*> AddImageFileItems(QTreeWidget& tree, const std::vector<IMAGEFILESOURCE>& images) {
  std::vector<QTreeWidgetItem*> items;
  // Items hang under the first top-level item, so a tree must already be built. With no root or no
  // images nothing is added and the list is empty.
  QTreeWidgetItem* root = tree.topLevelItem(0);
  if (root == nullptr || images.empty()) return items;
  auto* node = new QTreeWidgetItem(root, QStringList{QStringLiteral("Image Files")});
  node->setIcon(0, AppIcon("folder"));
  for (const IMAGEFILESOURCE& image : images) {
    auto* item = new QTreeWidgetItem(node, QStringList{image.name});
    item->setIcon(0, AppIcon("image-file"));
    item->setCheckState(0, Qt::Unchecked);
    item->setToolTip(0, image.path);
    items.push_back(item);
  }
  node->setExpanded(true);
  return items;
}

void ShowImageFileInformation(CXtndListBox& list, const IMAGEFILESOURCE& image) {
  ShowInformationLines(list, image.name,
                       {QStringLiteral("Path: ") + image.path,
                        QStringLiteral("File System: ") + QString::fromLatin1(FileSystemName(image.fileSystemKind)),
                        QStringLiteral("Size: ") + QString::fromStdU16String(SizeRuleText(image.size)) +
                            QStringLiteral(" (%1 bytes)").arg(image.size)});
}
