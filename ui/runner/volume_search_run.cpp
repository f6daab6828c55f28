#include "ui/runner/volume_search_run.h"

#include <QThread>
#include <exception>
#include <memory>

#include "engine/disk/partition_table.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "frontend/problem_text.h"
#include "platform/source_device.h"
#include "platform/thread_priority.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/runner/thread_controller_dialog.h"
#include "ui/runner/worker_gate.h"

namespace {

const QString kSearchMessage =
    QStringLiteral("Please wait while Retrova is searching for lost volumes.\nThis process may take several minutes.");

// Carries the search's progress to the dialog. The worker waits at the gate
// while the Stop question is open, and for each message to be shown.
class SearchHost final : public EngineHost {
 public:
  SearchHost(CThreadControllerDialog& dialog, WorkerGate& gate) : dialog_(dialog), gate_(gate) {}
  // The search reports no problem on its way; what it could not read is told once it ends.
  void Progress(std::uint64_t done, std::uint64_t total) override {
    OnUiThread([this, done, total] {
      if (dialog_.isVisible()) dialog_.SetProgress(done, total);
    });
  }

  void OnUiThread(const std::function<void()>& work) {
    gate_.Pass();
    QMetaObject::invokeMethod(&dialog_, work, Qt::BlockingQueuedConnection);
  }

 private:
  CThreadControllerDialog& dialog_;
  WorkerGate& gate_;
};

std::optional<SourceView> OpenForSearch(QWidget* parent, const QString& path) {
  const std::string utf8 = path.toStdString();
  platform::OpenResult opened = platform::OpenSourceDevice(utf8);
  if (opened.device != nullptr) return SourceView(std::shared_ptr<platform::SourceDevice>(std::move(opened.device)));
  const std::string text = frontend::OpenFailureText(utf8, opened.error, platform::IsBlockDevicePath(utf8));
  ShowBox(parent, QString::fromStdString(text), QStringLiteral("Error"), frontend::MessageIcon::Error);
  return std::nullopt;
}

void TellUnread(QWidget* parent, const VOLUMESEARCH& search) {
  if (search.unreadableBytes == 0) return;
  const std::uint64_t sectors = (search.unreadableBytes + 511) / 512;
  ShowBox(parent,
          QStringLiteral("%1 sectors could not be read; a volume whose boot sectors lay there cannot be found.")
              .arg(sectors),
          QStringLiteral("Warning"), frontend::MessageIcon::Warning);
}

}  // namespace

// A backup boot sector describes a volume that would end past the end of the
// source: the primary it copies is gone and the volume cannot be read, so it
// is no candidate. A volume found by its own boot sector stays even so: an
// image cut short still opens, its missing part read as zeros.
void LeaveOutImpossibleVolumes(VOLUMESEARCH& search, std::uint64_t sourceBytes) {
  std::erase_if(search.volumes, [sourceBytes](const FOUNDVOLUME& v) {
    const unsigned __int128 end = (static_cast<unsigned __int128>(v.startSector) + v.sectorCount) * v.bytesPerSector;
    return v.foundBy == VOLUMEFINDER::BackupBootSector && end > sourceBytes;
  });
}

std::optional<VOLUMESEARCH> RunVolumeSearch(QWidget* parent, const QString& path, const QString& subject) {
  const std::optional<SourceView> device = OpenForSearch(parent, path);
  if (!device) return std::nullopt;
  const std::optional<PARTITIONTABLE> table = ReadPartitionTable(*device);
  CThreadControllerDialog dialog(parent);
  WorkerGate gate;
  dialog.SetWorkerControl([&gate] { gate.Close(); }, [&gate] { gate.Open(); });
  dialog.SetTexts(kSearchMessage, subject);
  dialog.SetProgressUnit(ProgressUnit::Sectors, 512);
  SearchHost host(dialog, gate);
  VOLUMESEARCH search;
  session.runFlag.store(1);
  QThread* thread = QThread::create([&] {
    platform::RunCurrentThreadInBackground();
    try {
      OPERATION operation(session.runFlag, host);
      search = SearchVolumes(*device, table, operation);
    } catch (const std::exception&) {
      // What was found before the failure is lost with it; the list stays as it was.
      search = VOLUMESEARCH{};
    }
    host.OnUiThread([&dialog] { dialog.CloseProgress(); });
  });
  thread->start();
  dialog.exec();
  thread->wait();
  delete thread;
  session.runFlag.store(0);
  TellUnread(parent, search);
  LeaveOutImpossibleVolumes(search, device->Size());
  return search;
}
