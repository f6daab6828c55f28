#pragma once
// CWizardSheet: the recovery wizard. Four pages (main, drive selection, image,
// signatures) collect one job: the recovery mode, the source (opened before
// the wizard finishes), the file types and the image destination, and the
// process-log entry that describes the job.
#include <QDateTime>
#include <QWizard>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/volume/drive_records.h"
#include "ui/mainframe/log_entry.h"
#include "ui/wizard/image_sources.h"

class QUrl;
class CWizardMainPage;
class CWizardDriveSelectionPage;
class CWizardImagePage;
class CWizardSignaturesPage;
struct EarlierSource;

// What the wizard needs from the program around it; tests replace each part.
struct WizardServices {
  // Drive discovery; fills the three record lists.
  std::function<void(DRIVERECORDS&)> discoverDrives;
  // WM_LOG_ENTRY: a row for the process log.
  std::function<void(LOGENTRY&)> sendLogEntry;
  // Opens a help page.
  std::function<void(const QUrl&)> openHelp;
  // Bytes available to the user in a folder; nothing when it cannot be told.
  std::function<std::optional<std::uint64_t>(const QString&)> freeBytes;
  // Whether the file system of a folder keeps sparse files (holes take no room).
  std::function<bool(const QString&)> keepsSparseFiles;
  // The current local time, for the image's default name.
  std::function<QDateTime()> now;
  // The image files of the session, offered beside the volumes.
  std::function<std::vector<SESSIONIMAGEFILE>()> imageFiles;
  // The save question for a scan that is not saved yet; false when the user
  // cancelled (or the save did not happen), so the wizard stays where it is.
  std::function<bool()> askToSaveScan;
};

// The services of the running program (real discovery, real free space).
WizardServices DefaultWizardServices();

enum WizardPageIndex { PAGE_MAIN = 0, PAGE_DRIVES = 1, PAGE_IMAGE = 2, PAGE_SIGNATURES = 3 };

// Wizard button flags as the pages post them: 1 Back, 2 Next, 4 Finish,
// 8 Finish disabled.
enum WizardButtons : int { WIZB_BACK = 1, WIZB_NEXT = 2, WIZB_FINISH = 4, WIZB_DISABLEDFINISH = 8 };

inline const QString kWizardTitle = QStringLiteral("Quorvel Retrova Wizard");
inline const char* const kStartUpSetting = "QV_Undelete_Wizard/QV_Undelete_StartUp";

class CWizardSheet : public QWizard {
  Q_OBJECT
 public:
  explicit CWizardSheet(WizardServices services, QWidget* parent = nullptr);
  // Writes the run-on-startup setting back, finished or cancelled.
  ~CWizardSheet() override;

  DRIVERECORDS drives;
  // The session's image files that were there when the wizard opened.
  std::vector<IMAGEFILESOURCE> imageSources;
  std::unique_ptr<LOGENTRY> logEntry;
  QString imageFolder;
  QString imageFileName;
  bool imageResume = false;  // go on with the earlier image of that name and its map
  int runOnStartUp = 0;
  std::uint8_t mode = 0;
  // The source whose results are on screen while the wizard has opened
  // another: given back when the wizard is cancelled or goes back to the
  // drive page, and, for Create Image, when the imaging has ended.
  std::shared_ptr<EarlierSource> earlierSource;

  const WizardServices& services() const { return services_; }
  CWizardMainPage& mainPage() const { return *mainPage_; }
  CWizardDriveSelectionPage& drivePage() const { return *drivePage_; }
  CWizardImagePage& imagePage() const { return *imagePage_; }
  CWizardSignaturesPage& signaturesPage() const { return *signaturesPage_; }

  // PSM_SETWIZBUTTONS from the current page.
  void SetWizardButtons(int flags);
  // Opens the help file at a topic (a page of the help folder).
  void ShowHelpTopic(const QString& page) const;
  // The close question; true when the user said Yes.
  bool ConfirmClose();
  // Before a scan is chosen that will replace unsaved results: the save
  // question, asked once per wizard. False when the user cancelled.
  bool AskAboutUnsavedScan();
  // Puts the source of the results on screen aside before another is opened;
  // with no results, empties the engine instead.
  void PutEarlierSourceAside();
  // Gives a source put aside back to the engine, closing whatever was opened
  // since; with none put aside, empties the engine.
  void GiveEarlierSourceBack();

  void reject() override;

 private:
  void OnHelp();
  void OnPageChanged(int id);

  WizardServices services_;
  CWizardMainPage* mainPage_;
  CWizardDriveSelectionPage* drivePage_;
  CWizardImagePage* imagePage_;
  CWizardSignaturesPage* signaturesPage_;
  bool unsavedScanAnswered_ = false;
};
