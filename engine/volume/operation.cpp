#include "engine/volume/operation.h"

#include "engine/volume/window_messages.h"
#include "platform/system_error.h"

void OPERATION::Progress(std::uint64_t done, std::uint64_t total) const { host_.Notify(WM_PROGRESS, done, total); }

std::uint64_t UnreadSectors(const READREPORT& report, std::uint32_t sectorBytes) {
  if (sectorBytes == 0) sectorBytes = 512;
  std::uint64_t sectors = 0;
  for (const UNREADRANGE& range : report.Ranges()) sectors += (range.length + sectorBytes - 1) / sectorBytes;
  return sectors;
}

bool OPERATION::TellUnread(std::uint32_t sectorBytes, const std::string& consequence) const {
  if (unread_.Clean()) return false;
  const std::uint64_t sectors = UnreadSectors(unread_, sectorBytes);
  std::string text = std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors") + " could not be read (" +
                     platform::SystemErrorText(unread_.FirstError()) + "); " + consequence;
  host_.ShowMessage(text, "Warning", platform::MessageIcon::Warning);
  return true;
}
