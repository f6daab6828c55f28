#pragma once
// The texts of the wizard's explanatory lists.
#include "ui/wizard/wizard_page.h"

// The main page: before a choice, and for each mode 1 to 4.
void ShowGeneralDescription(CXtndListBox& list);
void ShowModeDescription(CXtndListBox& list, int mode);
// The drive selection page with nothing selected, for modes 1 to 3.
void ShowDriveInstructions(CXtndListBox& list, int mode);
// The image page with nothing selected.
void ShowImageInstructions(CXtndListBox& list);
