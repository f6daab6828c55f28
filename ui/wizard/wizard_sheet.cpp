/*
 * Builds the recovery wizard sheet, which owns the state its four pages share and the services
 * they use to reach the rest of the program. The constructor loads the run-on-startup setting and
 * the session's image files before creating the pages, and the destructor stores the setting back.
 * A source whose results are on screen can be put aside while another is opened. It is given back
 * when the wizard is cancelled or returns to the drive page.
 */
#include "ui/wizard/wizard_sheet.h"

#include <QDateTime>
#include <QStorageInfo>
#include <QUrl>

#include "engine/session/session_catalogue.h"
#include "engine/volume/drive_discovery.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "platform/image_file.h"
#include "ui/mainframe/app_paths.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/settings.h"
#include "ui/wizard/earlier_source.h"
#include "ui/wizard/wizard_drive_page.h"
#include "ui/wizard/wizard_image_page.h"
#include "ui/wizard/wizard_main_page.h"
#include "ui/wizard/wizard_signatures_page.h"

// Only four services are filled here. sendLogEntry, openHelp, imageFiles and askToSaveScan stay
// empty, and each caller in these files tests them before use.
WizardServices DefaultWizardServices() {
  WizardServices services;
  services.discoverDrives = [](DRIVERECORDS& records) { DiscoverDrives(records); };
  services.freeBytes = [](const QString& folder) -> std::optional<std::uint64_t> {
    const QStorageInfo storage(folder);
    // An invalid storage, such as a folder that does not exist, yields no value rather than zero
    // free bytes.
    if (!storage.isValid()) return std::nullopt;
    return static_cast<std::uint64_t>(storage.bytesAvailable());
  };
  services.keepsSparseFiles = [](const QString& folder) {
    // A file system whose sparse-file support cannot be told counts as not keeping sparse files.
    return platform::KeepsSparseFiles(folder.toStdString()).value_or(false);
  };
  services.now = [] { return QDateTime::currentDateTime(); };
  return services;
}

CWizardSheet::CWizardSheet(WizardServices services, QWidget* parent)
    : QWizard(parent), logEntry(std::make_unique<LOGENTRY>()), services_(std::move(services)) {
  setWindowTitle(kWizardTitle);
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::HaveHelpButton, true);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  if (services_.imageFiles) imageSources = ImageFileSources(services_.imageFiles());
  // Any stored non-zero value becomes 1, so runOnStartUp holds only 0 or 1. It is read before the
  // pages are built, so their check boxes can show it.
  runOnStartUp = AppSettings().value(QString::fromLatin1(kStartUpSetting), 0).toInt() != 0 ? 1 : 0;
  mainPage_ = new CWizardMainPage(*this);
  drivePage_ = new CWizardDriveSelectionPage(*this);
  imagePage_ = new CWizardImagePage(*this);
  signaturesPage_ = new CWizardSignaturesPage(*this);
  setPage(PAGE_MAIN, mainPage_);
  setPage(PAGE_DRIVES, drivePage_);
  setPage(PAGE_IMAGE, imagePage_);
  setPage(PAGE_SIGNATURES, signaturesPage_);
  setStartId(PAGE_MAIN);
  resize(720, 520);
  connect(this, &QWizard::helpRequested, this, &CWizardSheet::OnHelp);
  connect(this, &QWizard::currentIdChanged, this, &CWizardSheet::OnPageChanged);
}

CWizardSheet::~CWizardSheet() {
  AppSettings().setValue(QString::fromLatin1(kStartUpSetting), runOnStartUp);
  // sync writes the setting out at once instead of leaving it to a later flush.
  AppSettings().sync();
}

void CWizardSheet::SetWizardButtons(int flags) {
  if (auto* page = qobject_cast<CWizardPageBase*>(currentPage())) page->SetButtons(flags);
}

void CWizardSheet::ShowHelpTopic(const QString& page) const {
  if (services_.openHelp) services_.openHelp(QUrl::fromLocalFile(HelpPagePath(page)));
}

void CWizardSheet::OnHelp() {
  if (auto* page = qobject_cast<CWizardPageBase*>(currentPage())) ShowHelpTopic(page->helpTopic());
}

bool CWizardSheet::ConfirmClose() {
  return MessageBoxes().Show(this, QStringLiteral("Do you want to close the wizard?"), QStringLiteral("Confirm"),
                             frontend::MessageIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes;
}

void CWizardSheet::reject() {
  // A No answer leaves the wizard open with all its state as it was.
  if (!ConfirmClose()) return;
  // The catalogue list is only the wizard's to hold until Finish.
  if (currentId() == PAGE_SIGNATURES) FreeSignatureList();
  // Cancelled: the results on screen read from their own source again.
  if (earlierSource) GiveEarlierSourceBack();
  QWizard::reject();
}

bool CWizardSheet::AskAboutUnsavedScan() {
  // A Yes is remembered, so later scans in the same wizard skip the question. A cancel is not
  // remembered, so the question comes again next time. With no service, nothing is asked.
  if (unsavedScanAnswered_ || !services_.askToSaveScan) return true;
  if (!services_.askToSaveScan()) return false;
  unsavedScanAnswered_ = true;
  return true;
}

void CWizardSheet::PutEarlierSourceAside() {
  // Any source already held is returned first, so at most one source is held aside at a time.
  GiveEarlierSourceBack();
  earlierSource = TakeEarlierSource();
}

void CWizardSheet::GiveEarlierSourceBack() {
  if (earlierSource) {
    RestoreEarlierSource(*earlierSource);
    earlierSource.reset();
  } else if (session.itemRoot == nullptr) {
    ResetEngine();
  }
}

// Back on the drive page, the source opened for the page after it is let go.
void CWizardSheet::OnPageChanged(int id) {
  if (id == PAGE_DRIVES && earlierSource) GiveEarlierSourceBack();
}
