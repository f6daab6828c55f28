// The words a front end shows for each problem the engine reports: the text,
// caption and icon the person has always read for that case.
#include "frontend/problem_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system_error.h"

namespace {

using frontend::MessageIcon;

// One expectation: a problem value paired with the exact text, caption and icon that ProblemText
// must give for it.
struct Case {
  Problem problem;
  std::string text;
  std::string caption;
  MessageIcon icon;
};

// Each case builds a problem, asks ProblemText for its message and compares all three parts. The
// system error texts are fetched at run time, so the expected strings follow the platform's own
// wording for EIO, ENOSPC, ENOENT and EBADF rather than fixed English.
TEST(ProblemTextTest, EachProblemReadsAsBefore) {
  const std::string eio = platform::SystemErrorText(EIO);
  const std::string enospc = platform::SystemErrorText(ENOSPC);
  const std::string enoent = platform::SystemErrorText(ENOENT);
  // The sentence added after both map problems, whether the map could not be read or did not
  // parse: in either case the image's unread bytes are unknown, so both warnings end the same way.
  const std::string mapLost = "\nWhich of the image's bytes could not be read is not known.";
  // The cases pin details that are easy to break. Counts change the noun: 1 sector against 3
  // sectors, 1 saved file against 2 saved files. The bool of ScanSourceNotAttached picks
  // drive-letter wording or physical-disk wording. In SavedWithGaps, an unread count of 0 drops
  // that clause, and a recorded size of 1u << 30 (1073741824) against 4096 saved adds the note
  // about the volume. SaveCreateFailed keeps its "Error Num :" form. ImagingLeftUnread pairs the
  // caption "Information" with the Warning icon, so caption and icon are checked separately.
  const Case cases[] = {
      {problem::SourceOpenFailed{"/tmp/a.img", ENOENT, false}, "Cannot open /tmp/a.img: " + enoent, "Error",
       MessageIcon::Error},
      {problem::ImageMapUnreadable{"/tmp/a.qvi.map", EIO}, "Cannot read /tmp/a.qvi.map: " + eio + mapLost, "Warning",
       MessageIcon::Warning},
      {problem::ImageMapInvalid{"/tmp/a.qvi.map", "line 1: no status line"},
       "/tmp/a.qvi.map is not a valid map: line 1: no status line" + mapLost, "Warning", MessageIcon::Warning},
      {problem::SourceShorter{12},
       "The source ends 12 sectors before the end of its volume; those sectors read as zeros and are counted as "
       "unreadable.",
       "Warning", MessageIcon::Warning},
      {problem::ScanSourceNotAttached{"E", true}, "The scan was made of drive E:, which has no device on this system.",
       "Error", MessageIcon::Error},
      {problem::ScanSourceNotAttached{"1", false}, "The scan was made of physical disk 1, which is not attached.",
       "Error", MessageIcon::Error},
      {problem::ScanSourceReplaced{"/tmp/a.img"},
       "The source /tmp/a.img no longer holds the volume the scan was made of (it was replaced, changed or "
       "reformatted); nothing will be read from it.",
       "Error", MessageIcon::Error},
      {problem::ScanSourceUnreadable{"/dev/sdz", EIO},
       "The source /dev/sdz could not be read (" + eio + "); nothing will be read from it.", "Error",
       MessageIcon::Error},
      {problem::ScanOutOfMemory{}, "Not enough memory to go on with the scan; the items found so far are kept.",
       "Error", MessageIcon::Error},
      {problem::ScanLeftUnread{1, EIO}, "1 sector could not be read (" + eio + "); what they held is missing from the results.",
       "Warning", MessageIcon::Warning},
      {problem::ScanLeftUnread{3, EIO}, "3 sectors could not be read (" + eio + "); what they held is missing from the results.",
       "Warning", MessageIcon::Warning},
      {problem::SaveSourceClosed{}, "The source of these results is not open; nothing can be read from it.", "Error",
       MessageIcon::Error},
      {problem::DestinationRefused{"/mnt/x is the source being recovered from"},
       "/mnt/x is the source being recovered from", "Error", MessageIcon::Error},
      {problem::SaveCreateFailed{"/out/#/a.jpg", EIO}, "Error Num :" + std::to_string(EIO) + " (" + eio + ") creating /out/#/a.jpg", "Error",
       MessageIcon::Error},
      {problem::SaveFolderInTheWay{"/out/Orphan Files"},
       "Cannot make the folder /out/Orphan Files: a file or link of that name is in the way.", "Error",
       MessageIcon::Error},
      {problem::SaveFolderFailed{"/out/#", ENOSPC}, "Cannot create /out/#: " + enospc, "Error", MessageIcon::Error},
      {problem::SaveFolderNamesTaken{"/out"}, "Every save folder name is taken in /out", "Error", MessageIcon::Error},
      {problem::SaveWriteFailed{"/out/#/a.jpg", ENOSPC}, "Cannot save /out/#/a.jpg: " + enospc, "Error",
       MessageIcon::Error},
      {problem::SaveOutOfMemory{}, "Out of memory", "Error", MessageIcon::Error},
      {problem::SavedWithGaps{{{"/out/#/a.jpg", 512, 4096, 4096}}},
       "1 saved file is not whole: their unreadable bytes were written as zeros.\n/out/#/a.jpg: 512 bytes unread",
       "Warning", MessageIcon::Warning},
      {problem::SavedWithGaps{{{"/out/#/a", 512, 1u << 30, 4096}, {"/out/#/b", 0, 1u << 30, 4096}}},
       "2 saved files are not whole: their unreadable bytes were written as zeros.\n"
       "/out/#/a: 512 bytes unread; recorded as 1073741824 bytes, more than its volume holds; saved 4096\n"
       "/out/#/b: recorded as 1073741824 bytes, more than its volume holds; saved 4096",
       "Warning", MessageIcon::Warning},
      {problem::ImagingSourceUnreadable{false, EBADF},
       "Cannot read the source: " + platform::SystemErrorText(EBADF), "Error", MessageIcon::Error},
      {problem::ImagingSourceUnreadable{true, EBADF},
       "Cannot read a source without sectors: " + platform::SystemErrorText(EBADF), "Error", MessageIcon::Error},
      {problem::ImagingFailed{ENOSPC, "Cannot write /out/a.qvi: " + enospc}, "Cannot write /out/a.qvi: " + enospc,
       "Error", MessageIcon::Error},
      {problem::ImagingLeftUnread{6, EIO}, "6 sectors could not be read (" + eio + ") and were written as zeros in the image.",
       "Information", MessageIcon::Warning},
  };
  // EXPECT_EQ does not stop the loop, so every case is checked even after a mismatch. The expected
  // text is streamed after the caption and icon checks as a label, so a failure can be traced to
  // its case.
  for (const Case& c : cases) {
    const frontend::MessageText told = frontend::ProblemText(c.problem);
    EXPECT_EQ(told.text, c.text);
    EXPECT_EQ(told.caption, c.caption) << c.text;
    // The icons are compared with == inside EXPECT_TRUE, so a failure prints only the label and
    // not the two icon values.
    EXPECT_TRUE(told.icon == c.icon) << c.text;
  }
}

}  // namespace
