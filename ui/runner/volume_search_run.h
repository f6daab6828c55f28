#pragma once
// The search for lost volumes as an operation of the desktop application: it
// runs on a worker thread at the lowest priority while the progress dialog
// shows how far it has come; Stop asks first and keeps what was found.
#include <QString>
#include <optional>

#include "engine/disk/volume_search.h"

class QWidget;

// Searches the disk or image file at path for volumes, with subject as the
// progress dialog's subject line. Nothing when the source could not be
// opened (said in a box owned by parent).
std::optional<VOLUMESEARCH> RunVolumeSearch(QWidget* parent, const QString& path, const QString& subject);
