// The drive page's volumes inside disks: the partitions of image files that
// hold a disk, and the search for lost volumes below each disk and disk image.
#include <QSignalBlocker>
#include <algorithm>

#include "engine/volume/volume_info.h"
#include "ui/mainframe/icons.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/runner/volume_search_run.h"
#include "ui/wizard/wizard_drive_page.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

const QString kSearchText = QStringLiteral("Search for lost volumes");
// Marks the items an earlier search added, which the next search replaces.
constexpr int kFoundRole = Qt::UserRole + 1;

}  // namespace

// Collects the keys of searchItems_, which the map orders by pointer value, and sorts them by
// their model indexes in tree_, so the result does not depend on where the items were allocated.
std::vector<QTreeWidgetItem*> CWizardDriveSelectionPage::searchItems() const {
  std::vector<QTreeWidgetItem*> items;
  for (const auto& [item, target] : searchItems_) items.push_back(item);
  std::sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return tree_->indexFromItem(a) < tree_->indexFromItem(b);
  });
  return items;
}

// Puts the search item last below parent and records which device or image file it reads.
// SearchForLostVolumes finds that record by the item, so an item missing from searchItems_ does
// nothing there.
void CWizardDriveSelectionPage::AddSearchItem(QTreeWidgetItem* parent, const QString& path, bool imageFile) {
  auto* item = new QTreeWidgetItem(parent, QStringList{kSearchText});
  item->setIcon(0, AppIcon("find"));
  item->setToolTip(0, QStringLiteral("Reads the whole of %1 for volumes whose partition entries are gone").arg(path));
  searchItems_[item] = SearchTarget{path, imageFile};
}

// Pairs child d of the first top-level item with sheet().drives.disks[d] and stops at the shorter
// of the two, so a tree without a root, or without disks, gets no search.
void CWizardDriveSelectionPage::AddDiskSearches() {
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  if (root == nullptr) return;
  const std::vector<PHYSICALMEDIA>& disks = sheet().drives.disks;
  for (int d = 0; d < root->childCount() && d < static_cast<int>(disks.size()); ++d) {
    AddSearchItem(root->child(d), QString::fromStdString(disks[static_cast<std::size_t>(d)].devicePath), false);
  }
}

// Tries text, then text with " #2", " #3" and so on until no selectable item shows it; if "Data"
// and "Data #2" are taken, the result is "Data #3".
QString CWizardDriveSelectionPage::UniqueText(const QString& text) const {
  QString unique = text;
  for (int n = 2;; ++n) {
    const bool taken = std::any_of(selectable_.begin(), selectable_.end(),
                                   [&unique](const QTreeWidgetItem* item) { return item->text(0) == unique; });
    if (!taken) return unique;
    unique = text + QStringLiteral(" #%1").arg(n);
  }
}

// Appends to selectable_ and diskVolumes_ together, keeping diskVolumes_[i] paired with
// selectable_[volumeItemCount_ + imageItemCount_ + i]. found marks items that a later search
// replaces; partition volumes pass false and stay.
void CWizardDriveSelectionPage::AddDiskVolume(QTreeWidgetItem* parent, DISKVOLUMESOURCE source, bool found) {
  source.name = UniqueText(source.name);
  auto* item = new QTreeWidgetItem(parent, QStringList{source.name});
  item->setIcon(0, AppIcon("open-scan"));
  item->setCheckState(0, Qt::Unchecked);
  item->setData(0, kFoundRole, found);
  selectable_.push_back(item);
  diskVolumes_.push_back(std::move(source));
}

// imageItems[i] must pair with sheet().imageSources[i]. An image with no readable disk but a file
// system of its own is skipped; one with neither still gets the search.
void CWizardDriveSelectionPage::AddImageDisks(const std::vector<QTreeWidgetItem*>& imageItems) {
  for (std::size_t i = 0; i < imageItems.size(); ++i) {
    const IMAGEFILESOURCE& image = sheet().imageSources[i];
    const std::optional<IMAGEDISK> disk = ReadImageDisk(image.path);
    if (!disk && image.fileSystemKind != FS_NONE) continue;
    if (disk) {
      for (const PARTITION& p : disk->table.partitions) {
        const auto volume = std::find_if(disk->volumes.begin(), disk->volumes.end(),
                                         [&p](const FOUNDVOLUME& v) { return v.partition == p.index; });
        const bool has = volume != disk->volumes.end();
        const QString text = PartitionText(p, disk->table.sectorSize, has ? &*volume : nullptr);
        if (has) {
          AddDiskVolume(imageItems[i], DISKVOLUMESOURCE{text, image.path, true, *volume}, false);
        } else {
          // A partition whose volume was not found is shown disabled and never enters selectable_,
          // so the pairing with diskVolumes_ holds.
          auto* item = new QTreeWidgetItem(imageItems[i], QStringList{text});
          item->setDisabled(true);
        }
      }
    }
    AddSearchItem(imageItems[i], image.path, true);
    imageItems[i]->setExpanded(true);
  }
}

void CWizardDriveSelectionPage::ForgetFoundVolumes(QTreeWidgetItem* parent) {
  const std::size_t first = volumeItemCount_ + imageItemCount_;
  // Walks backwards so that erasing entry i leaves the indexes still to visit unchanged. Only
  // found items below parent are removed; partition volumes stay.
  for (std::size_t i = diskVolumes_.size(); i-- > 0;) {
    QTreeWidgetItem* item = selectable_[first + i];
    if (item->parent() != parent || !item->data(0, kFoundRole).toBool()) continue;
    selectable_.erase(selectable_.begin() + static_cast<std::ptrdiff_t>(first + i));
    diskVolumes_.erase(diskVolumes_.begin() + static_cast<std::ptrdiff_t>(i));
    delete item;
  }
}

void CWizardDriveSelectionPage::SearchForLostVolumes(QTreeWidgetItem* searchItem) {
  const auto target = searchItems_.find(searchItem);
  if (target == searchItems_.end()) return;
  QTreeWidgetItem* parent = searchItem->parent();
  const SearchTarget where = target->second;
  const std::optional<VOLUMESEARCH> search =
      RunVolumeSearch(this, where.path, QStringLiteral("Searching %1").arg(parent->text(0)));
  if (!search) return;
  // Blocks tree_'s signals while items are deleted and added. The choice is reset before found
  // items are erased, since a chosen position in diskVolumes_ would shift.
  const QSignalBlocker quiet(tree_);
  OnSelectItem(QString());
  ForgetFoundVolumes(parent);
  int added = 0;
  for (const FOUNDVOLUME& v : search->volumes) {
    // A volume its table lists and that opens at its start is listed already,
    // and so is one that starts where a listed volume of the disk starts.
    if (v.inTable && v.foundBy != VOLUMEFINDER::BackupBootSector) continue;
    // Compares byte offsets, so volumes described with different sector sizes still match: 2048
    // sectors of 512 bytes and 256 of 4096 both start at 1048576.
    const bool listed = std::any_of(diskVolumes_.begin(), diskVolumes_.end(), [&](const DISKVOLUMESOURCE& s) {
      return s.path == where.path && s.volume.startSector * s.volume.bytesPerSector == v.startSector * v.bytesPerSector;
    });
    if (listed) continue;
    AddDiskVolume(parent, DISKVOLUMESOURCE{FoundVolumeText(v), where.path, where.imageFile, v}, true);
    ++added;
  }
  parent->setExpanded(true);
  if (added == 0) {
    ShowBox(this, QStringLiteral("No lost volumes were found on %1.").arg(parent->text(0)), QStringLiteral("Information"),
            frontend::MessageIcon::Information);
  }
}
