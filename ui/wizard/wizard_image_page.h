#pragma once
// The image page: the volume to copy and the image file to copy it into,
// checked for room before the wizard finishes.
#include <QDateTime>
#include <QTreeWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/wizard/wizard_page.h"

class QLabel;
class QPushButton;

// "QV_RVQ_Image # Tue, 05-Sept-2023" for that local time.
QString DefaultImageName(const QDateTime& when);
// "Space Available : %7.3f GB" (or MB, KB) for a number of free bytes.
QString SpaceAvailableText(std::uint64_t freeBytes);

class CWizardImagePage : public CWizardPageBase {
  Q_OBJECT
 public:
  explicit CWizardImagePage(CWizardSheet& sheet);

  QTreeWidget& sourceTree() const { return *tree_; }
  CXtndListBox& informationList() const { return *information_; }
  QPushButton& destinationButton() const { return *destination_; }
  QLabel& pathLabel() const { return *pathLabel_; }
  QLabel& spaceLabel() const { return *spaceLabel_; }
  const std::vector<QTreeWidgetItem*>& volumeItems() const { return volumes_; }
  int selectedIndex() const { return selectedIndex_; }

  void OnSelectItem(const QString& text);
  // Button 1028: the save dialog and the free-space check.
  void OnDestination();

  void initializePage() override;
  bool validatePage() override;
  int nextId() const override { return -1; }
  QString helpTopic() const override { return QStringLiteral("undeletediskimaging.htm"); }

 private:
  bool AskToResume(const QString& imagePath);
  bool RoomAccepted(const QString& folder, std::uint64_t needed, std::optional<std::uint64_t> available);
  bool MakeRoomForImage(const QString& imagePath, const std::string& sourcePath);

  QTreeWidget* tree_;
  CXtndListBox* information_;
  QPushButton* destination_;
  QLabel* pathLabel_;
  QLabel* spaceLabel_;
  std::vector<QTreeWidgetItem*> volumes_;
  int selectedIndex_ = 255;
  bool built_ = false;
};
