#pragma once
// Image files as sources of the logical modes. The session's images are
// listed below the disks of the "My Computer" tree, each opened as an image
// file when chosen; otherwise they go the way a volume goes.
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/mainframe/session_images.h"

class CXtndListBox;
class QTreeWidget;
class QTreeWidgetItem;

struct IMAGEFILESOURCE {
  QString name;                     // the path and its size, "/img/e.qvi (36.00 MB)"; the item text
  QString path;
  std::uint8_t fileSystemKind = 0;  // as recognised when the image was opened or made
  std::int64_t size = 0;            // bytes, when the wizard was opened
};

// The images of the session that are still there, oldest first.
std::vector<IMAGEFILESOURCE> ImageFileSources(const std::vector<SESSIONIMAGEFILE>& images);

// Adds the node "Image Files" under the tree's root with one item per image,
// unless there is none. Returns the image items; the n-th is image n.
std::vector<QTreeWidgetItem*> AddImageFileItems(QTreeWidget& tree, const std::vector<IMAGEFILESOURCE>& images);

void ShowImageFileInformation(CXtndListBox& list, const IMAGEFILESOURCE& image);
