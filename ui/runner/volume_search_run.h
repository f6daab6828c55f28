#pragma once
// The search for lost volumes as an operation of the desktop application: it
// runs on a worker thread at the lowest priority while the progress dialog
// shows how far it has come; Stop asks first and keeps what was found.
#include <QString>
#include <cstdint>
#include <optional>

#include "engine/disk/volume_search.h"

class QWidget;

// Searches the disk or image file at path for volumes, with subject as the
// progress dialog's subject line. Nothing when the source could not be
// opened (said in a box owned by parent).
std::optional<VOLUMESEARCH> RunVolumeSearch(QWidget* parent, const QString& path, const QString& subject);
// Leaves out the volumes that cannot be there: one known only from a backup
// boot sector whose volume would end past the source's sourceBytes.
void LeaveOutImpossibleVolumes(VOLUMESEARCH& search, std::uint64_t sourceBytes);
