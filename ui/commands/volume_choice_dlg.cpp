/*
 * Builds the dialog that picks which volume of a disk image to process, and the AskImageVolume
 * call that runs it. The constructor adds one row per partition of the given disk; a row is
 * enabled only when a found volume sits at that partition. SearchForLostVolumes appends more
 * enabled rows. AddVolume fills volumes_ and volumeRows_ together, so CurrentVolume can map the
 * list's current row back to a volume. OK, a double-click or Advanced ends the dialog, and
 * AskImageVolume turns the result into a volume, the advanced flag, or an empty choice.
 */
#include "ui/commands/volume_choice_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/mainframe/message_box_service.h"
#include "ui/runner/volume_search_run.h"

CVolumeChoiceDlg::CVolumeChoiceDlg(QWidget* parent, const QString& path, const std::optional<IMAGEDISK>& disk)
    : QDialog(parent), path_(path) {
  setWindowTitle(QStringLiteral("Select Volume"));
  auto* layout = new QVBoxLayout(this);
  const QString explanation =
      disk ? QStringLiteral("The image file %1 holds a disk. Please select the volume to process.").arg(path)
           : QStringLiteral("The image file %1 cannot be used as it is: it holds no FAT, exFAT or NTFS volume at its "
                            "start and no partition table (its start may be damaged or missing).\nSearch it for lost "
                            "volumes, or search the whole file for known file types with Advanced File Recovery.")
                 .arg(path);
  text_ = new QLabel(explanation, this);
  text_->setObjectName(QStringLiteral("explanation"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  layout->addWidget(text_);
  list_ = new QListWidget(this);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  search_ = new QPushButton(QStringLiteral("Search for lost volumes"), this);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  advanced_ = new QPushButton(QStringLiteral("Advanced File Recovery"), this);
  advanced_->setToolTip(QStringLiteral("Search every sector of the file for known file types"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok_->setDefault(true);
  // OK starts disabled, and the currentRowChanged handler enables it only while the current row
  // holds a volume.
  ok_->setEnabled(false);
  buttons->addWidget(search_);
  buttons->addWidget(advanced_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(search_, &QPushButton::clicked, this, &CVolumeChoiceDlg::SearchForLostVolumes);
  connect(ok_, &QPushButton::clicked, this, &CVolumeChoiceDlg::Accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Advanced accepts without setting chosen_, so AskImageVolume reports the advanced flag with no
  // volume.
  connect(advanced_, &QPushButton::clicked, this, [this] {
    advancedChosen_ = true;
    accept();
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ok_->setEnabled(CurrentVolume() != nullptr); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (CurrentVolume() != nullptr) Accept();
  });
  // Without a disk the list stays empty until a search adds lost volumes.
  if (!disk) return;
  for (const PARTITION& p : disk->table.partitions) {
    // A partition's volume is the first found volume whose partition field equals the partition's
    // index. Partitions without one get a disabled row that keeps its place in the order.
    const auto volume = std::find_if(disk->volumes.begin(), disk->volumes.end(),
                                     [&p](const FOUNDVOLUME& v) { return v.partition == p.index; });
    const bool has = volume != disk->volumes.end();
    const QString rowText = PartitionText(p, disk->table.sectorSize, has ? &*volume : nullptr);
    if (has) {
      AddVolume(DISKVOLUMESOURCE{rowText, path, true, *volume});
    } else {
      AddRow(rowText, false);
    }
  }
}

void CVolumeChoiceDlg::AddRow(const QString& text, bool enabled) {
  auto* item = new QListWidgetItem(text, list_);
  if (!enabled) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

void CVolumeChoiceDlg::AddVolume(const DISKVOLUMESOURCE& source) {
  // The row number is the list's count before AddRow adds the row, which is the index the new row
  // takes: with three rows already listed, the volume is recorded at row 3.
  volumeRows_.push_back(list_->count());
  volumes_.push_back(source);
  AddRow(source.name, true);
}

const DISKVOLUMESOURCE* CVolumeChoiceDlg::CurrentVolume() const {
  // Because both vectors are filled in step, the position of the current row in volumeRows_
  // indexes volumes_. A currentRow of -1, meaning no current row, matches no entry.
  const auto row = std::find(volumeRows_.begin(), volumeRows_.end(), list_->currentRow());
  return row == volumeRows_.end() ? nullptr : &volumes_[static_cast<std::size_t>(row - volumeRows_.begin())];
}

void CVolumeChoiceDlg::SearchForLostVolumes() {
  const std::optional<VOLUMESEARCH> search =
      RunVolumeSearch(this, path_, QStringLiteral("Searching %1").arg(path_));
  // With no search result the list stays as it was.
  if (!search) return;
  int added = 0;
  for (const FOUNDVOLUME& v : search->volumes) {
    const bool listed = std::any_of(volumes_.begin(), volumes_.end(), [&v](const DISKVOLUMESOURCE& s) {
      // Finds are matched by byte offset, not sector, so the same volume described with different
      // sector sizes is recognised: sector 2048 of 512 bytes and sector 256 of 4096 bytes both
      // start at byte 1048576.
      return s.volume.startSector * s.volume.bytesPerSector == v.startSector * v.bytesPerSector;
    });
    if (listed) continue;
    AddVolume(DISKVOLUMESOURCE{FoundVolumeText(v), path_, true, v});
    ++added;
  }
  if (added == 0) {
    ShowBox(this, QStringLiteral("No lost volumes were found on %1.").arg(path_), QStringLiteral("Information"),
            frontend::MessageIcon::Information);
  }
}

void CVolumeChoiceDlg::Accept() {
  const DISKVOLUMESOURCE* volume = CurrentVolume();
  if (volume == nullptr) return;
  chosen_ = *volume;
  accept();
}

IMAGEVOLUMECHOICE AskImageVolume(QWidget* owner, const QString& path, const std::optional<IMAGEDISK>& disk) {
  CVolumeChoiceDlg dialog(owner, path, disk);
  // Cancel, or closing the dialog, gives an empty choice: no volume, and advanced is false.
  if (dialog.exec() != QDialog::Accepted) return {};
  // chosen() is used only when Advanced was not picked; after OK it holds the current row's
  // volume.
  return {dialog.advancedChosen() ? std::nullopt : dialog.chosen(), dialog.advancedChosen()};
}

QString CVolumeChoiceDlg::explanation() const { return text_->text(); }
