#pragma once
// The item icons of the result browser, drawn for this program as SVG.
#include <QIcon>

#include "engine/volume/node.h"

// The contents list's icon index: (deleted ? 2 : 0) + (file ? 1 : 0), so 0 a
// live folder, 1 a live file, 2 a deleted folder, 3 a deleted file.
int ItemIconIndex(const NODE& node);
const QIcon& ItemIcon(int index);
// A folder of the folder tree; the open picture shows while it is selected.
const QIcon& FolderTreeIcon(bool live);
