/*
 * Shows the wizard's fixed explanatory texts in a list. Each function takes one Description and
 * hands ShowDescription its header as UTF-8 text and its lines as a pointer and a count.
 */
#include "ui/wizard/wizard_descriptions.h"

#include "frontend/wizard_texts.h"
#include "ui/mainframe/controls.h"

namespace {

void Show(CXtndListBox& list, const Description& description) {
  ShowDescription(list, QString::fromUtf8(description.header), description.lines.data(),
                  static_cast<int>(description.lines.size()));
}

}  // namespace

void ShowGeneralDescription(CXtndListBox& list) { Show(list, GeneralDescription()); }

void ShowModeDescription(CXtndListBox& list, int mode) { Show(list, ModeDescription(mode)); }

void ShowDriveInstructions(CXtndListBox& list, int mode) { Show(list, DriveInstructions(mode)); }

void ShowImageInstructions(CXtndListBox& list) { Show(list, ImageInstructions()); }
