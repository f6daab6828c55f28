/*
 * Holds the wizard's texts as fixed arrays of lines and builds Description values from them on
 * request. Each array reads as points: an entry marked true starts a point, the false entries
 * after it continue it, and empty entries stand between points. Make copies an array into a fresh
 * vector under a header, so callers can change what they get without touching the arrays;
 * DriveInstructions relies on that to append a shared tail to a mode's first lines. Every header
 * and text is a string literal, so the pointers inside a Description stay valid for the whole run.
 */
#include "frontend/wizard_texts.h"

#include <iterator>

namespace {

// The main page's list: one point per recovery type, in the order of modes 1 to 4, each opened by
// its name in quotes.
constexpr DescriptionLine kGeneral[] = {
    {false, ""},
    {true, "\"Deleted File Recovery\" – Select this "},
    {false, "option to recover only deleted files "},
    {false, "instantly from a FAT, exFAT or NTFS drive."},
    {false, ""},
    {true, "\"Format Recovery\" – Select this"},
    {false, "option to recover deleted, lost files "},
    {false, "from a FAT, exFAT or NTFS drive using a "},
    {false, "unique combination of scanning."},
    {false, ""},
    {true, "\"Advanced File Recovery\" – Select"},
    {false, "this option when there is severe "},
    {false, "damage to file system and logical "},
    {false, "drive is either formatted or has "},
    {false, "been re-partitioned. This option"},
    {false, " recovers files on the file type basis."},
    {false, ""},
    {true, "\"Create Image\" – Select this option"},
    {false, "to create an image of a logical drive "},
    {false, "as a file."},
};

// The main page text for mode 1.
constexpr DescriptionLine kDeleted[] = {
    {false, ""},
    {true, "It is a quick scanning process which "},
    {false, "uses directory entries to locate deleted"},
    {false, "files in the selected drives."},
    {false, ""},
    {true, "If your files are deleted recently, then "},
    {false, "this is a quick method to recover them."},
    {false, ""},
    {true, "This method is applicable to logical "},
    {false, "drives only."},
};

// The main page text for mode 2.
constexpr DescriptionLine kFormat[] = {
    {false, ""},
    {true, "It is a thorough scanning process"},
    {false, "which performs rigorous scan for "},
    {false, "lost/deleted files."},
    {false, ""},
    {true, "This method uses quick scanning "},
    {false, "and also effective technique known "},
    {false, "as signature search to locate "},
    {false, "lost/deleted files. "},
    {false, ""},
    {true, "This method is applicable to logical "},
    {false, "drives only."},
    {false, ""},
    {true, "If you have formatted/reformatted logical"},
    {false, "drives then this is best method to"},
    {false, "locate your files."},
};

// The main page text for mode 3.
constexpr DescriptionLine kAdvanced[] = {
    {false, ""},
    {true, "Advanced file recovery is a thorough"},
    {false, "scanning process applied on physical "},
    {false, "drives to locate lost/deleted files."},
    {false, ""},
    {true, "This method uses signature search "},
    {false, "method to locate lost/deleted files "},
    {false, "in the selected physical disk."},
    {false, ""},
    {true, "This method is applicable to physical"},
    {false, "drives only."},
    {false, ""},
    {true, "If you have no information about "},
    {false, "the logical drives or repartitioned "},
    {false, "the drive, then this method could "},
    {false, "be used to locate your lost/deleted"},
    {false, "drives."},
};

// The main page text for mode 4.
constexpr DescriptionLine kImage[] = {
    {false, ""},
    {true, "Use this option to create image of "},
    {false, "your logical drives. This option "},
    {false, "creates mirror of your logical drive "},
    {false, "into a file."},
    {false, ""},
    {true, "It is always recommended to"},
    {false, "create image of your drive before "},
    {false, "starting recovery process for "},
    {false, "backup purpose."},
    {false, ""},
    {true, "If you have no spare drive but have"},
    {false, "enough free space then to create a"},
    {false, "image file is a better option."},
    {false, ""},
    {true, "Before creating disk image make "},
    {false, "sure you have enough free space"},
    {false, "to store image file."},
};

// The complete drive page for mode 1; it tells the user to press Finish, where the text for modes
// 2 and 3 says Next and goes on to file types.
constexpr DescriptionLine kDeletedSteps[] = {
    {false, ""},
    {true, "Select the logical drive from where "},
    {false, "you need to recover files and then "},
    {false, "select the \u201CFinish\u201D button to start "},
    {false, "the scanning of the drive."},
};

// Opening of the drive page for mode 2; it ends mid-sentence and is completed by kSearchStepsRest.
constexpr DescriptionLine kFormatStepsFirst[] = {
    {false, ""},
    {true, "Select the logical drive from where"},
};
// Opening of the drive page for mode 3, naming a physical drive instead of a logical one;
// completed by kSearchStepsRest.
constexpr DescriptionLine kAdvancedStepsFirst[] = {
    {false, ""},
    {true, "Select the physical drive from where"},
};
// Shared tail appended after kFormatStepsFirst or kAdvancedStepsFirst. Its first entry finishes
// the sentence those arrays leave open, so it must come directly after them. For mode 3 the joined
// page has 2 + 7 = 9 lines.
constexpr DescriptionLine kSearchStepsRest[] = {
    {false, "you need to recover files and then"},
    {false, "select the \u201CNext\u201D button to proceed."},
    {false, ""},
    {true, "Select the file type extensions "},
    {false, "you are looking to recover, this option "},
    {false, "would try and locate lost files on "},
    {false, "file type basis."},
};

// The image page's steps, used by ImageInstructions.
constexpr DescriptionLine kImageSteps[] = {
    {false, " "},
    {true, "Select source drive, the drive whose"},
    {false, " image file has to be created."},
    {false, ""},
    {true, "Before creating disk image make "},
    {false, "sure you have enough free space to  "},
    {false, "store image file."},
};

// N is deduced from the array's type, so each call copies exactly the array's entries and no count
// has to be kept in step with the arrays.
template <std::size_t N>
Description Make(const char* header, const DescriptionLine (&lines)[N]) {
  return {header, std::vector<DescriptionLine>(std::begin(lines), std::end(lines))};
}

}  // namespace

// Also what ModeDescription returns for any mode it does not know.
Description GeneralDescription() { return Make("Please select appropriate option ", kGeneral); }

Description ModeDescription(int mode) {
  switch (mode) {
    case 1: return Make("Deleted File Recovery", kDeleted);
    case 2: return Make("Format Recovery", kFormat);
    case 3: return Make("Advanced File Recovery", kAdvanced);
    case 4: return Make("Create disk Image", kImage);
    // Any value outside 1 to 4, such as 0 or a negative number, gives the general page rather than
    // an error.
    default: return GeneralDescription();
  }
}

Description DriveInstructions(int mode) {
  // Mode 1 has a complete page of its own; every other value, including 2, 4 or anything else,
  // goes on to the joined page below.
  if (mode == 1) return Make("Deleted File Recovery", kDeletedSteps);
  // Only mode 3 gets the physical-drive opening; any other value reaching here, not just 2, gets
  // the logical one.
  Description description = mode == 3 ? Make("Advanced File Recovery", kAdvancedStepsFirst)
                                      : Make("Format Recovery", kFormatStepsFirst);
  // Appending after the first lines keeps the two-line opening ahead of the tail that finishes its
  // sentence.
  description.lines.insert(description.lines.end(), std::begin(kSearchStepsRest), std::end(kSearchStepsRest));
  return description;
}

Description ImageInstructions() { return Make("Steps to proceed. ", kImageSteps); }
