#pragma once
// The wizard's explanatory texts, the same in every desktop front end: what
// each recovery type does, and the steps of the source pages.
#include <vector>

struct DescriptionLine {
  bool bullet;  // the line begins a point
  const char* text;
};

struct Description {
  const char* header;
  std::vector<DescriptionLine> lines;
};

// The recovery types as the wizard names them, for modes 1 to 4.
inline constexpr const char* kRecoveryTypeNames[4] = {"Deleted File Recovery", "Format Recovery",
                                                      "Advanced File Recovery", "Create Image"};

// The main page before a choice.
Description GeneralDescription();
// The main page for mode 1 to 4; the general description for any other.
Description ModeDescription(int mode);
// The drive selection page with nothing selected, for modes 1 to 3.
Description DriveInstructions(int mode);
// The image page with nothing selected.
Description ImageInstructions();

// Why the chosen source cannot be scanned, when it opened but holds nothing usable.
inline constexpr char kLogicalOpenFailed[] =
    "Failed to open drive.\nCritical disk structures corrupted\nPlease use Advanced File Recovery.";
inline constexpr char kPhysicalOpenFailed[] =
    "Drive is severely corrupted, unable\nto process drive. Please contact support.";
// An image is a file: the advice to try the physical drive does not apply.
inline constexpr char kImageOpenFailed[] = "Failed to open image file or image file is not valid";
