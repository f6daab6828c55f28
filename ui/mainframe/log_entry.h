#pragma once
// One process-log row as its sender describes it. The sender owns the record
// and may hand it over several times, changing description and status in
// between; the log list copies the texts into a new row each time.
#include <QString>
#include <cstdint>

enum LogStatus : std::uint8_t {
  LOG_STARTED = 0,    // information; also while an operation runs
  LOG_ABORTED = 1,    // aborted or failed
  LOG_COMPLETED = 2,  // completed
};

struct LOGENTRY {
  QString processName;  // column "Process Name"
  QString description;  // column "Description"
  QString logTime;      // written by the log list when the row is appended
  std::uint8_t status = LOG_STARTED;  // a LogStatus; also the row's icon index
};
