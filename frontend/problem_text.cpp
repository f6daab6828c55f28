/*
 * Turns each engine Problem into the text, caption and icon of a message box. ProblemText visits
 * the Problem variant with Words, which has one overload per alternative; std::visit does not
 * compile unless every alternative is handled, so a new problem kind needs an overload here. Most
 * overloads go through Error or Warning, which set the caption and icon together. System error
 * codes become words through platform::SystemErrorText.
 */
#include "frontend/problem_text.h"

#include "platform/system_error.h"

namespace frontend {

namespace {

using platform::SystemErrorText;

// These helpers keep the caption and icon matched; ImagingLeftUnread builds its own pair instead.
MessageText Error(std::string text) { return {std::move(text), "Error", MessageIcon::Error}; }
MessageText Warning(std::string text) { return {std::move(text), "Warning", MessageIcon::Warning}; }

// Singular only for exactly one: 1 gives "1 sector", and 0 gives "0 sectors".
std::string Sectors(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " sector" : " sectors"); }

// Both map failures share this second line, because without the map the unread bytes cannot be
// told apart.
MessageText MapUnusable(const std::string& why) {
  return Warning(why + "\nWhich of the image's bytes could not be read is not known.");
}

// One line for the count, then one a file (the desktop's box shows the first
// lines and how many more there are).
std::string GapsText(const problem::SavedWithGaps& gaps) {
  // For example, take one file with 512 unread bytes and one recorded as 5000 bytes but saved as
  // 4096. The text is "2 saved files are not whole..." and then "PATH: 512 bytes unread" and
  // "PATH: recorded as 5000 bytes, more than its volume holds; saved 4096".
  const std::size_t count = gaps.files.size();
  std::string text = std::to_string(count) + (count == 1 ? " saved file is" : " saved files are") +
                     " not whole: their unreadable bytes were written as zeros.";
  for (const problem::GapFile& gap : gaps.files) {
    text += "\n" + gap.path + ": ";
    if (gap.unreadBytes != 0) text += std::to_string(gap.unreadBytes) + " bytes unread";
    if (gap.savedSize != gap.recordedSize) {
      // The separator appears only when the same file has both unread bytes and a size mismatch.
      if (gap.unreadBytes != 0) text += "; ";
      text += "recorded as " + std::to_string(gap.recordedSize) + " bytes, more than its volume holds; saved " +
              std::to_string(gap.savedSize);
    }
  }
  return text;
}

struct Words {
  MessageText operator()(const problem::SourceOpenFailed& p) const {
    // Shares OpenFailureText, so a refused disk gets the same access advice here as elsewhere.
    return Error(OpenFailureText(p.path, p.error, p.blockDevice));
  }
  MessageText operator()(const problem::ImageMapUnreadable& p) const {
    return MapUnusable("Cannot read " + p.mapPath + ": " + SystemErrorText(p.error));
  }
  MessageText operator()(const problem::ImageMapInvalid& p) const {
    return MapUnusable(p.mapPath + " is not a valid map: " + p.reason);
  }
  MessageText operator()(const problem::SourceShorter& p) const {
    return Warning("The source ends " + std::to_string(p.missingSectors) +
                   " sectors before the end of its volume; those sectors read as zeros and are counted as "
                   "unreadable.");
  }
  MessageText operator()(const problem::ScanSourceNotAttached& p) const {
    // logicalDrive chooses between the drive-letter wording and the physical-disk wording.
    if (p.logicalDrive) return Error("The scan was made of drive " + p.drive + ":, which has no device on this system.");
    return Error("The scan was made of physical disk " + p.drive + ", which is not attached.");
  }
  MessageText operator()(const problem::ScanSourceReplaced& p) const {
    return Error("The source " + p.sourceName +
                 " no longer holds the volume the scan was made of (it was replaced, changed or reformatted); "
                 "nothing will be read from it.");
  }
  MessageText operator()(const problem::ScanSourceUnreadable& p) const {
    return Error("The source " + p.sourceName + " could not be read (" + SystemErrorText(p.error) +
                 "); nothing will be read from it.");
  }
  MessageText operator()(const problem::ScanOutOfMemory&) const {
    return Error("Not enough memory to go on with the scan; the items found so far are kept.");
  }
  MessageText operator()(const problem::ScanLeftUnread& p) const {
    return Warning(Sectors(p.sectors) + " could not be read (" + SystemErrorText(p.error) +
                   "); what they held is missing from the results.");
  }
  MessageText operator()(const problem::SaveSourceClosed&) const {
    return Error("The source of these results is not open; nothing can be read from it.");
  }
  // The refusal reason is shown exactly as the engine wrote it.
  MessageText operator()(const problem::DestinationRefused& p) const { return Error(p.reason); }
  MessageText operator()(const problem::SaveCreateFailed& p) const {
    // The error appears both as its number and as its system text, followed by the path that could
    // not be created.
    return Error("Error Num :" + std::to_string(p.error) + " (" + SystemErrorText(p.error) + ") creating " + p.path);
  }
  MessageText operator()(const problem::SaveFolderInTheWay& p) const {
    return Error("Cannot make the folder " + p.folder + ": a file or link of that name is in the way.");
  }
  MessageText operator()(const problem::SaveFolderFailed& p) const {
    return Error("Cannot create " + p.path + ": " + SystemErrorText(p.error));
  }
  MessageText operator()(const problem::SaveFolderNamesTaken& p) const {
    return Error("Every save folder name is taken in " + p.root);
  }
  MessageText operator()(const problem::SaveWriteFailed& p) const {
    return Error("Cannot save " + p.path + ": " + SystemErrorText(p.error));
  }
  MessageText operator()(const problem::SaveOutOfMemory&) const { return Error("Out of memory"); }
  MessageText operator()(const problem::SavedWithGaps& p) const { return Warning(GapsText(p)); }
  MessageText operator()(const problem::ImagingSourceUnreadable& p) const {
    // withoutSectors only changes the subject of the sentence; the error text follows either way.
    return Error(std::string("Cannot read ") + (p.withoutSectors ? "a source without sectors" : "the source") + ": " +
                 SystemErrorText(p.error));
  }
  MessageText operator()(const problem::ImagingFailed& p) const { return Error(p.detail); }
  MessageText operator()(const problem::ImagingLeftUnread& p) const {
    // Built directly because neither helper gives an "Information" caption with a Warning icon.
    return {std::to_string(p.sectors) + " sectors could not be read (" + SystemErrorText(p.error) +
                ") and were written as zeros in the image.",
            "Information", MessageIcon::Warning};
  }
};

}  // namespace

// Words has no state, so a fresh visitor per call costs nothing.
MessageText ProblemText(const Problem& problem) { return std::visit(Words{}, problem); }

std::string OpenFailureText(const std::string& path, int error, bool blockDevice) {
  std::string text = "Cannot open " + path + ": " + SystemErrorText(error);
  // The advice is about disks; an unreadable image file is the file's own matter.
  if (!blockDevice || !platform::IsPermissionError(error)) return text;
  // Reached only for a block device that refused with a permission error; the advice goes on its
  // own line after the reason.
  return text + "\n" + platform::DiskAccessAdvice(error);
}

}  // namespace frontend
