/*
 * Builds the wizard's "My Computer" trees from the drive records and fills the information list
 * for a disk or a volume. Each build clears the tree and adds a root. It then adds unchecked,
 * checkable items and returns them in the order it visits the records; MarkChosenItem later checks
 * one of them by its text. ShowInformationLines gives every properties view the same header, blank
 * line and bulleted lines.
 */
#include "ui/wizard/drive_tree.h"

#include <QHeaderView>

#include "ui/mainframe/controls.h"
#include "ui/mainframe/icons.h"

namespace {

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

// "Disk # 0 [model]": the disk's name up to its size, then the model.
QString DiskItemText(const PHYSICALMEDIA& disk) {
  QString name = Text(disk.name);
  // Everything from the first '(' on is cut, so "Disk # 0 (465 GB)" with model M reads "Disk # 0
  // [M]". A name without '(' is kept whole.
  const qsizetype bracket = name.indexOf(QLatin1Char('('));
  if (bracket >= 0) name.truncate(bracket);
  return name + QLatin1Char('[') + Text(disk.model) + QLatin1Char(']');
}

// Chooses the icon by the record's drive type; any type other than 3 and 2 gets the image-file
// icon.
const char* VolumeIcon(int driveType) {
  switch (driveType) {
    case 3: return "open-scan";
    case 2: return "save-selected";
    default: return "image-file";
  }
}

QTreeWidgetItem* NewRoot(QTreeWidget& tree) {
  // clear deletes the previous items, so pointers returned by an earlier build must not be used
  // once a new one starts.
  tree.clear();
  auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("My Computer")});
  root->setIcon(0, AppIcon("wizard"));
  return root;
}

}  // namespace

void ShowInformationLines(CXtndListBox& list, const QString& header, const QStringList& lines) {
  list.clear();
  list.SetLineHeight(18);
  list.SetLineTextColour(QColor(30, 30, 30));
  list.SetBackColour(QColor(240, 240, 240));
  // The first line has no icon name and its text begins with "HDR". Every line after the blank one
  // carries the status-info icon.
  list.AddLine(QString(), QStringLiteral("HDRInformation: ") + header);
  list.AddLine(QString(), QString());
  for (const QString& line : lines) list.AddLine(QStringLiteral("status-info"), line);
}

QTreeWidget* NewDriveTree(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setIconSize(QSize(16, 16));
  tree->setStyleSheet(QStringLiteral("QTreeView::item { padding: 2px; }"));
  return tree;
}

std::vector<QTreeWidgetItem*> BuildLogicalTree(QTreeWidget& tree, const DRIVERECORDS& records) {
  std::vector<QTreeWidgetItem*> volumes;
  QTreeWidgetItem* root = NewRoot(tree);
  for (std::size_t d = 0; d < records.disks.size(); ++d) {
    auto* diskItem = new QTreeWidgetItem(root, QStringList{DiskItemText(records.disks[d])});
    diskItem->setIcon(0, AppIcon("folder"));
    const RecordRange partitions = PartitionsOfDisk(records, d);
    // Volumes are visited disk by disk, and within a disk partition by partition, each range from
    // first for count entries. The page indexes records.volumes with positions in the returned
    // vector, so this order must line up with it.
    for (std::size_t p = partitions.first; p < partitions.first + partitions.count; ++p) {
      const RecordRange range = VolumesOfPartition(records, p);
      for (std::size_t v = range.first; v < range.first + range.count; ++v) {
        const PARTITIONLOGICALVOLUMES& volume = records.volumes[v];
        auto* item = new QTreeWidgetItem(diskItem, QStringList{Text(volume.name)});
        item->setIcon(0, AppIcon(VolumeIcon(volume.driveType)));
        // Every volume item starts unchecked; MarkChosenItem later sets these check boxes.
        item->setCheckState(0, Qt::Unchecked);
        volumes.push_back(item);
      }
    }
    diskItem->setExpanded(true);
  }
  root->setExpanded(true);
  return volumes;
}

std::vector<QTreeWidgetItem*> BuildPhysicalTree(QTreeWidget& tree, const DRIVERECORDS& records) {
  std::vector<QTreeWidgetItem*> disks;
  QTreeWidgetItem* root = NewRoot(tree);
  for (const PHYSICALMEDIA& disk : records.disks) {
    auto* item = new QTreeWidgetItem(root, QStringList{Text(disk.name)});
    // A disk whose interface is exactly "IDE" gets the folder icon; every other disk gets the
    // save-selected icon.
    item->setIcon(0, AppIcon(disk.interfaceType == u"IDE" ? "folder" : "save-selected"));
    item->setCheckState(0, Qt::Unchecked);
    disks.push_back(item);
  }
  root->setExpanded(true);
  // The root, not a disk, is made the current item.
  tree.setCurrentItem(root);
  return disks;
}

int MarkChosenItem(const std::vector<QTreeWidgetItem*>& items, const QString& text) {
  int chosen = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Only the first item with matching text is checked; later items with the same text stay
    // unchecked. With no match at all, every item is unchecked and -1 is returned. E.g. texts A,
    // B, B with text B check item 1 and return 1.
    const bool match = chosen < 0 && items[i]->text(0) == text;
    items[i]->setCheckState(0, match ? Qt::Checked : Qt::Unchecked);
    if (match) chosen = static_cast<int>(i);
  }
  return chosen;
}

void ShowVolumeInformation(CXtndListBox& list, const PARTITIONLOGICALVOLUMES& volume) {
  ShowInformationLines(list, Text(volume.name),
                       {QStringLiteral("Volume Name: ") + Text(volume.volumeName),
                        QStringLiteral("File System: ") + Text(volume.fileSystem),
                        QStringLiteral("Serial Number: ") + Text(volume.serialNumber),
                        QStringLiteral("Free Space: ") + Text(volume.freeSpace),
                        QStringLiteral("Block Size: ") + Text(volume.blockSize)});
}

// The model serves both as the header and as the Name line.
void ShowDiskInformation(CXtndListBox& list, const PHYSICALMEDIA& disk) {
  ShowInformationLines(list, Text(disk.model),
                       {QStringLiteral("Name: ") + Text(disk.model),
                        QStringLiteral("Serial Number: ") + Text(disk.serialNumber),
                        QStringLiteral("Interface Type: ") + Text(disk.interfaceType),
                        QStringLiteral("Media Type: ") + Text(disk.mediaType),
                        QStringLiteral("Partitions :") + Text(disk.partitions),
                        QStringLiteral("Total Cylinders: ") + Text(disk.totalCylinders),
                        QStringLiteral("Total Heads: ") + Text(disk.totalHeads),
                        QStringLiteral("Total Sectors: ") + Text(disk.totalSectors)});
}

