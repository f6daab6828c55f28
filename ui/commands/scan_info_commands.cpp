#include <QApplication>
#include <QDateTime>
#include <QFileInfo>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session_catalogue.h"
#include "engine/scaninfo/scan_info_file.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "frontend/problem_text.h"
#include "ui/commands/command_hooks.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/commands/volume_choice_dlg.h"
#include "ui/wizard/earlier_source.h"

namespace {

const QString kScanInfoFilter = QStringLiteral("Scan Info File (*.qvs)");
// Images made elsewhere (dd, ddrescue, other imaging tools) carry their own
// endings, and some none at all.
const QString kImageFilter =
    QStringLiteral("Disk images (*.qvi *.img *.raw *.dd *.iso *.bin *.001);;All files (*)");

// The wait cursor for as long as the object lives.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The image's volume opened as the session's source: the one at its start,
// or the one the person picks among its partitions and the lost volumes
// found in it; or the whole file opened as a disk for Advanced File Recovery.
enum class ImageOpening { Opened, OpenedInDisk, OpenedWhole, Failed, Cancelled };

ImageOpening OpenImageVolume(CMainFrame& frame, const QString& path) {
  if (OpenSource(0, SOURCE_IMAGE_FILE, path.toStdU16String()) == 1) return ImageOpening::Opened;
  if (!session.device.IsOpen()) return ImageOpening::Failed;
  const IMAGEVOLUMECHOICE choice = AskImageVolume(&frame, path, ReadImageDisk(path));
  if (choice.advanced) {
    return OpenSource(0, SOURCE_PHYSICAL_DRIVE, path.toStdU16String()) == 1 ? ImageOpening::OpenedWhole
                                                                            : ImageOpening::Failed;
  }
  if (!choice.volume) return ImageOpening::Cancelled;
  return OpenDiskVolume(*choice.volume) == 1 ? ImageOpening::OpenedInDisk : ImageOpening::Failed;
}

// The catalogue's preselected types, as retrova-cli searches without --types.
bool SelectPreselectedTypes() {
  if (OpenSignatureCatalogue() != 1) return false;
  FreeSignatureList();
  LoadSignatureCatalogue();
  session.catalogue.reset();
  std::uint32_t count = 0;
  session.signatureList = BuildSelectedSignatures(session.signatureList, "1", "KB", count);
  return count != 0;
}

// Advanced File Recovery over the whole image file.
void SearchWholeImage(CMainFrame& frame, const QString& path) {
  if (!SelectPreselectedTypes()) {
    ShowBox(&frame, QStringLiteral("Failed to retrieve signatures information"), QStringLiteral("Error"),
            frontend::MessageIcon::Error);
    ResetEngine();
    frame.RefreshCommandStates();
    return;
  }
  frame.SetScanInfoDirty(true);
  frame.findCursor = -1;
  frame.ClearResultViews();
  frame.sessionImages().Remember(path, std::uint8_t{FS_NONE});
  frame.runner().physicalDriveFlag.store(true);
  auto entry = std::make_unique<LOGENTRY>();
  entry->processName = QStringLiteral("Selected ") + path;
  entry->description = QStringLiteral("Processing Mode: Advanced File Recovery");
  entry->status = LOG_STARTED;
  frame.ShowLogEntry(*entry);
  frame.runner().currentLogEntry = std::move(entry);
  frame.RunOperation(OP_LOST_FILE_SEARCH);
}

}  // namespace

QString ScanInfoProposedName(int weekday, int day, int month, int year) {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  return QString::asprintf("QV_RVQ_Scan_Info# %s, %02d-%s-%u", kWeekdays[weekday % 7], day, kMonths[(month + 11) % 12],
                           static_cast<unsigned>(year));
}

QString WithScanInfoExtension(const QString& path) {
  return QFileInfo(path).suffix() == QLatin1String("qvs") ? path : path + QStringLiteral(".qvs");
}

void OpenScanInfoCommand(CMainFrame& frame) {
  const QString path = MessageBoxes().AskOpenFileName(&frame, kScanInfoFilter, QStringLiteral("qvs"));
  // The file replaces the results on screen: an unsaved scan is offered for saving first.
  if (path.isEmpty() || !frame.AskToSaveScanInfo()) return;
  // The views let go of the old tree only once the new one has been read
  // whole, so a damaged file leaves them as they were.
  const int loaded = LoadScanInfo(path.toStdString(), nullptr, [&frame] {
    frame.findCursor = -1;
    frame.ClearResultViews();
  });
  if (loaded == 1) {
    frame.SetScanInfoDirty(false);  // what is shown is in the file
    frame.RebuildFolderTree();
  } else {
    ShowBox(&frame, QString::fromUtf8(frontend::kScanInfoInvalidText), QStringLiteral("Error"), frontend::MessageIcon::Error);
  }
}

bool SaveScanInfoCommand(CMainFrame& frame) {
  const QDate today = QDate::currentDate();
  const QString proposed = ScanInfoProposedName(today.dayOfWeek() % 7, today.day(), today.month(), today.year());
  const QString chosen = MessageBoxes().AskSaveFileName(&frame, kScanInfoFilter, proposed, QStringLiteral("qvs"));
  if (chosen.isEmpty()) return false;
  std::string failure;
  int saved = 0;
  {
    WaitCursor wait;
    saved = SaveScanInfo(WithScanInfoExtension(chosen).toStdString(), &failure);
  }
  if (saved != 1) {
    // A file that did not reach the disk must not be reported as saved.
    ShowBox(&frame, QStringLiteral("Scan Information saving failed.\n") + QString::fromStdString(failure),
            QStringLiteral("Error"), frontend::MessageIcon::Error);
    return false;
  }
  ShowBox(&frame, QStringLiteral("Scan Information saving completed."), QStringLiteral("Information"),
          frontend::MessageIcon::Information);
  return true;
}

void ImageFileProcessingCommand(CMainFrame& frame) {
  const QString path = MessageBoxes().AskOpenFileName(&frame, kImageFilter, QString());
  // The scan about to start replaces the tree the views show: an unsaved scan
  // is offered for saving while its own source is still the open one.
  if (path.isEmpty() || !frame.AskToSaveScanInfo()) return;
  // The image is opened while the results on screen keep their source aside:
  // a file that is not an image leaves them as they were.
  std::shared_ptr<EarlierSource> earlier = TakeEarlierSource();
  const ImageOpening opening = OpenImageVolume(frame, path);
  if (opening == ImageOpening::Failed || opening == ImageOpening::Cancelled) {
    // A file that did not open at all was explained by the engine already.
    const bool fileOpened = session.device.IsOpen();
    if (earlier) {
      RestoreEarlierSource(*earlier);
    } else {
      ResetEngine();
    }
    if (fileOpened && opening == ImageOpening::Failed) {
      ShowBox(&frame,
              QStringLiteral("Failed to open image file or image file is not valid.\nThe volume chosen in %1 could "
                             "not be opened as a FAT, exFAT or NTFS volume.")
                  .arg(path),
              QStringLiteral("Error"), frontend::MessageIcon::Error);
    }
    frame.RefreshCommandStates();
    return;
  }
  earlier.reset();
  if (opening == ImageOpening::OpenedWhole) {
    SearchWholeImage(frame, path);
    return;
  }
  frame.SetScanInfoDirty(true);
  frame.findCursor = -1;
  frame.ClearResultViews();
  // An image of a disk is remembered as one, so the wizard lists its partitions.
  frame.sessionImages().Remember(path, opening == ImageOpening::Opened ? SessionVolumeInfo().fileSystemKind : std::uint8_t{FS_NONE});
  frame.runner().imageFileFlag.store(true);
  auto entry = std::make_unique<LOGENTRY>();
  entry->processName = QStringLiteral("Processing Image file :") + path;
  entry->description = QString(28, QLatin1Char('-'));
  entry->status = LOG_STARTED;
  frame.runner().currentLogEntry = std::move(entry);
  frame.RunOperation(OP_FAST_FILE_SEARCH);
}
