#pragma once
// The "My Computer" trees of the drive selection and image pages, built from
// the discovered records, and the properties shown for a disk or a volume.
#include <QTreeWidget>
#include <vector>

#include "engine/volume/drive_records.h"

class CXtndListBox;

// Fills tree with the disks and, under each, its volumes in partition order.
// Returns the volume items; the n-th is volume n of the records.
std::vector<QTreeWidgetItem*> BuildLogicalTree(QTreeWidget& tree, const DRIVERECORDS& records);
// Fills tree with one item per disk. Returns the disk items in record order.
std::vector<QTreeWidgetItem*> BuildPhysicalTree(QTreeWidget& tree, const DRIVERECORDS& records);

// Marks the item whose text is text as chosen and every other as not chosen.
// Returns the position of the chosen one, or -1.
int MarkChosenItem(const std::vector<QTreeWidgetItem*>& items, const QString& text);

// "HDRInformation: " with header, an empty line, then the lines bulleted.
void ShowInformationLines(CXtndListBox& list, const QString& header, const QStringList& lines);
void ShowVolumeInformation(CXtndListBox& list, const PARTITIONLOGICALVOLUMES& volume);
void ShowDiskInformation(CXtndListBox& list, const PHYSICALMEDIA& disk);

// A new tree styled for the wizard pages.
QTreeWidget* NewDriveTree(QWidget* parent);

