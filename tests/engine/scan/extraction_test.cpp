// Saving checked items: save-folder names, clashes, hostile and over-long
// names, orphan redirection, dates, progress, and the failures that must end a
// save as not completed. Carved items over an in-memory source keep the
// contents simple; the FAT and NTFS writers are covered end to end elsewhere.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/scan/extraction.h"
#include "engine/scan/save_names.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/support/mounts.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

// What the save's first failure said; empty when none.
std::string FailureText() {
  const SAVEREPORT& report = session.saveReport;
  return report.failure ? frontend::ProblemText(*report.failure).text : std::string();
}

class RecordingHost final : public EngineHost {
 public:
  void Progress(std::uint64_t done, std::uint64_t total) override { progress.push_back({done, total}); }
  void Report(const Problem& problem) override {
    const frontend::MessageText message = frontend::ProblemText(problem);
    messages.push_back(message.caption + ": " + message.text);
  }
  std::optional<std::u16string> AskNewName(const std::u16string& oldName) override {
    asked.push_back(oldName);
    return answer;
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::vector<std::string> messages;
  std::vector<std::u16string> asked;
  std::optional<std::u16string> answer;
};

constexpr std::size_t kDiskBytes = 4u << 20;

// The source's bytes, made once: seeding megabytes costs seconds under the sanitizers.
const std::vector<std::uint8_t>& SourceBytes() {
  static const std::vector<std::uint8_t> bytes = SeededBytes(kDiskBytes, 11);
  return bytes;
}

class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSource(512);
    session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    session.destinationRoot = dir.path().string();
  }
  void UseSource(std::uint32_t sectorSize) {
    EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(disk, sectorSize));
  }
  // Appends a checked child, so chain order is the order of the calls.
  NODE* Add(NODE* folder, std::u16string_view name, std::uint8_t flags) {
    NODE* node = NewNode();
    SetNodeName(*node, name);
    node->flags = flags;
    node->checked = 1;
    node->parent = folder;
    NODE** tail = &folder->child;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = node;
    return node;
  }
  NODE* AddFolder(NODE* folder, std::u16string_view name) { return Add(folder, name, NODE_FOLDER); }
  NODE* AddFile(NODE* folder, std::u16string_view name, std::uint64_t sector, std::uint64_t size) {
    NODE* node = Add(folder, name, 0);
    node->carvedOrigin = ORIGIN_CARVED_RAW;
    node->size = size;
    AddLocation(node, sector, 0);
    return node;
  }
  std::vector<std::uint8_t> DiskBytes(std::uint64_t offset, std::uint64_t size) const {
    return {disk.begin() + static_cast<std::ptrdiff_t>(offset), disk.begin() + static_cast<std::ptrdiff_t>(offset + size)};
  }
  // Every path below the destination, relative to it.
  std::vector<std::string> Everything() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      paths.push_back(fs::relative(entry.path(), dir.path()).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  const std::vector<std::uint8_t>& disk = SourceBytes();
  TempDir dir;
  RecordingHost host;
  EngineSession bound{host, EngineSession::RunFlag::Set};  // last: released before the members above
};

TEST_F(ExtractionTest, EachSaveMakesTheNextSaveFolder) {
  AddFile(session.itemRoot, u"a.bin", 1, 700);
  for (const char* expected : {"#", "#0", "#1"}) {
    ASSERT_EQ(SaveRecoveredItems(), 1) << FailureText();
    EXPECT_EQ(session.saveReport.saveFolder, (dir.path() / expected).string());
    EXPECT_EQ(ReadWholeFile(dir.path() / expected / "a.bin"), DiskBytes(512, 700));
  }
  EXPECT_EQ(SaveFolderName(3), "#2");
}

TEST_F(ExtractionTest, CarvedFilesAreReadInTheSourcesSectorSize) {
  struct Case {
    std::uint32_t sectorSize;
    std::uint64_t firstSector;
    std::uint64_t size;
  };
  for (const Case& c : {Case{512, 7, (3u << 20) + 100}, Case{4096, 3, (1u << 20) + 4097}, Case{512, 0, 1}}) {
    SCOPED_TRACE(c.sectorSize);
    UseSource(c.sectorSize);
    FreeSubtree(session.itemRoot);
    AddFile(session.itemRoot, u"carved.jpg", c.firstSector, c.size);
    ASSERT_EQ(SaveRecoveredItems(), 1) << FailureText();
    EXPECT_EQ(ReadWholeFile(fs::path(session.saveReport.saveFolder) / "carved.jpg"), DiskBytes(c.firstSector * c.sectorSize, c.size));
    EXPECT_EQ(session.saveReport.bytesWritten, c.size);
  }
}

TEST_F(ExtractionTest, ClashingNamesGetANumberInFront) {
  NODE* docs = AddFolder(session.itemRoot, u"docs");
  for (int i = 0; i < 3; ++i) AddFile(docs, u"report.doc", 10 + i, 100);
  ASSERT_EQ(SaveRecoveredItems(), 1);
  fs::path folder = fs::path(session.saveReport.saveFolder) / "docs";
  EXPECT_EQ(ReadWholeFile(folder / "report.doc"), DiskBytes(10 * 512, 100));
  EXPECT_EQ(ReadWholeFile(folder / "#0report.doc"), DiskBytes(11 * 512, 100));
  EXPECT_EQ(ReadWholeFile(folder / "#1report.doc"), DiskBytes(12 * 512, 100));
}

TEST_F(ExtractionTest, HostileNamesStayInsideTheSaveFolder) {
  struct Case {
    std::u16string name;
    const char* saved;
  };
  const Case cases[] = {
      {u"../escape", "#/.._escape"}, {u"..", "#/_.."},        {u".", "#/_."},
      {u"a/b", "#/a_b"},             {std::u16string(u"x\0y", 3), "#/x_y"}, {u"", "#/_"},
      {u"/etc/passwd", "#/_etc_passwd"},
  };
  NODE* folder = AddFolder(session.itemRoot, u"..");
  for (const Case& c : cases) AddFile(session.itemRoot, c.name, 1, 10);
  AddFile(folder, u"inside", 2, 10);
  ASSERT_EQ(SaveRecoveredItems(), 1) << FailureText();
  std::vector<std::string> all = Everything();
  for (const Case& c : cases) {
    EXPECT_NE(std::find(all.begin(), all.end(), c.saved), all.end()) << c.saved;
  }
  // The folder named ".." came first and took "_.."; the file of that name clashed.
  EXPECT_EQ(ReadWholeFile(dir.path() / "#/_../inside"), DiskBytes(2 * 512, 10));
  EXPECT_EQ(ReadWholeFile(dir.path() / "#/#0_.."), DiskBytes(512, 10));
  for (const std::string& path : all) EXPECT_EQ(path.rfind("#", 0), 0u) << path;
}

TEST_F(ExtractionTest, NamesTooLongForTheDestinationGoToOrphanFiles) {
  struct Case {
    std::u16string name;
    std::optional<std::u16string> answer;
    std::string expected;  // a name in "Orphan Files"; empty: shortened, checked by shape
  };
  // 254 characters, 261 bytes of UTF-8: too long for a 255-byte name.
  std::u16string mixed = std::u16string(244, u'n') + std::u16string(6, u'\u00E9') + u".jpg";
  std::u16string accented(200, u'\u00E9');  // 200 characters, 400 bytes of UTF-8
  const Case cases[] = {
      {mixed, u"short.jpg", "#0short.jpg"},
      {mixed, std::nullopt, ""},
      {accented, u"plain", "#0plain"},
  };
  for (const Case& c : cases) {
    FreeSubtree(session.itemRoot);
    host.asked.clear();
    host.answer = c.answer;
    AddFile(session.itemRoot, c.name, 4, 50);
    ASSERT_EQ(SaveRecoveredItems(), 1) << FailureText();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], c.name.substr(0, MAX_NAME_LENGTH));
    std::vector<fs::path> orphans;
    for (const auto& entry : fs::directory_iterator(dir.path() / kOrphanFolderName)) orphans.push_back(entry.path());
    ASSERT_EQ(orphans.size(), 1u);
    std::string saved = orphans[0].filename().string();
    if (!c.expected.empty()) {
      EXPECT_EQ(saved, c.expected);
    }
    EXPECT_EQ(saved.rfind("#0", 0), 0u);
    EXPECT_LE(saved.size(), 255u);
    EXPECT_EQ(ReadWholeFile(orphans[0]), DiskBytes(4 * 512, 50));
    fs::remove_all(dir.path() / kOrphanFolderName);
  }
}

// When "Orphan Files" is taken by a file or a link, the person is told so in
// words (not as an error number), and nothing is written through the link.
TEST_F(ExtractionTest, OrphanFilesTakenByAFileOrLinkIsSaidInWords) {
  AddFile(session.itemRoot, std::u16string(200, u'\u00E9'), 4, 50);
  fs::create_directory(dir / "elsewhere");
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "file");
    host.messages.clear();
    fs::remove(dir / kOrphanFolderName);
    if (link) {
      fs::create_directory_symlink(dir / "elsewhere", dir / kOrphanFolderName);
    } else {
      WriteWholeFile(dir / kOrphanFolderName, {1, 2, 3});
    }
    EXPECT_EQ(SaveRecoveredItems(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("a file or link of that name is in the way"), std::string::npos) << host.messages[0];
    EXPECT_EQ(host.messages[0].find("Error Num"), std::string::npos) << host.messages[0];
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  }
}

TEST_F(ExtractionTest, PathsTooLongToMakeEndInOrphanFilesWithTheirContents) {
  NODE* folder = session.itemRoot;
  for (int depth = 0; depth < 40; ++depth) folder = AddFolder(folder, std::u16string(200, u'd'));
  AddFile(folder, u"deep.txt", 9, 1234);
  ASSERT_EQ(SaveRecoveredItems(), 1) << FailureText();
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.path().filename() == "deep.txt") found.push_back(entry.path());
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(fs::relative(found[0], dir.path()).string().rfind(kOrphanFolderName, 0), 0u);
  EXPECT_EQ(ReadWholeFile(found[0]), DiskBytes(9 * 512, 1234));
}

// The modification time is the item's own, to its 100 ns; the access date is
// only the access time (once it was both, at midnight).
TEST_F(ExtractionTest, FilesGetTheirModificationTimeAndTheirAccessDateAsAccessTime) {
  NODE* dated = AddFile(session.itemRoot, u"dated", 1, 10);
  dated->accessDate = static_cast<std::uint16_t>((41 << 9) | (6 << 5) | 15);  // 2021-06-15
  dated->modified = 132'331'626'081'234'567;                                   // 2020-05-05 14:30:08.1234567 UTC
  NODE* invalid = AddFile(session.itemRoot, u"invalid", 1, 10);
  invalid->accessDate = static_cast<std::uint16_t>((41 << 9) | (13 << 5) | 1);  // month 13
  ASSERT_EQ(SaveRecoveredItems(), 1);
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "#/dated").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1588689008);
  EXPECT_EQ(info.st_mtim.tv_nsec, 123456700);
  EXPECT_EQ(info.st_atime, 1623715200);
  ASSERT_EQ(::stat((dir.path() / "#/invalid").c_str(), &info), 0);
  EXPECT_GT(info.st_mtime, 1623715200);  // no time known: left as the system set it
}

TEST_F(ExtractionTest, ProgressFollowsEveryCreatedItemAndUncheckedItemsStayAway) {
  NODE* a = AddFolder(session.itemRoot, u"a");
  AddFile(a, u"one", 1, 10);
  AddFile(a, u"skipped", 1, 10)->checked = 0;
  NODE* b = AddFolder(a, u"b");
  AddFile(b, u"two", 1, 10);
  AddFile(session.itemRoot, u"three", 1, 10);
  ASSERT_EQ(SaveRecoveredItems(), 1);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
  EXPECT_EQ(host.progress, expected);
  EXPECT_EQ(Everything(), (std::vector<std::string>{"#", "#/a", "#/a/b", "#/a/b/two", "#/a/one", "#/three"}));
  EXPECT_EQ(session.saveReport.filesWritten, 3u);
}

// A size no volume of this one's length can hold (a damaged entry, a damaged
// scan-information file) is cut to what the volume holds, and said.
TEST_F(ExtractionTest, ASizeBeyondTheVolumeIsCutToItAndSaid) {
  AddFile(session.itemRoot, u"huge", 0, 1ULL << 40);
  EXPECT_EQ(SaveRecoveredItems(), 1);
  EXPECT_EQ(fs::file_size(dir.path() / "#/huge"), kDiskBytes);
  EXPECT_EQ(ReadWholeFile(dir.path() / "#/huge"), disk);
  ASSERT_EQ(session.saveReport.gaps.size(), 1u);
  EXPECT_EQ(session.saveReport.gaps[0].recordedSize, 1ULL << 40);
  EXPECT_EQ(session.saveReport.gaps[0].savedSize, kDiskBytes);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("recorded as 1099511627776 bytes, more than its volume holds; saved 4194304"),
            std::string::npos)
      << host.messages[0];
}

// An unreadable sector costs the bytes in it and nothing else: they are
// written as zeros, the save goes on to the next file, and the person is told
// which file has how many unread bytes.
TEST_F(ExtractionTest, AnUnreadableSectorIsWrittenAsZerosAndTheSaveGoesOn) {
  EngineSession::FailReads({{20 * 512 + 512, 512}});
  AddFile(session.itemRoot, u"good", 1, 100);
  AddFile(session.itemRoot, u"bad", 20, 1536);
  AddFile(session.itemRoot, u"after", 2, 100);
  EXPECT_EQ(SaveRecoveredItems(), 1);
  EXPECT_FALSE(session.saveReport.failed);
  EXPECT_EQ(session.saveReport.filesWritten, 3u);
  std::vector<std::uint8_t> expected = DiskBytes(20 * 512, 1536);
  std::fill(expected.begin() + 512, expected.begin() + 1024, std::uint8_t{0});
  EXPECT_EQ(ReadWholeFile(dir.path() / "#/bad"), expected);
  EXPECT_EQ(ReadWholeFile(dir.path() / "#/after"), DiskBytes(2 * 512, 100));
  ASSERT_EQ(session.saveReport.gaps.size(), 1u);
  EXPECT_EQ(session.saveReport.gaps[0].unreadBytes, 512u);
  EXPECT_EQ(session.saveReport.unreadBytes, 512u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("#/bad: 512 bytes unread"), std::string::npos) << host.messages[0];
}

TEST_F(ExtractionTest, ADestinationThatCannotHoldASaveFolderFailsWithTheSystemsText) {
  WriteWholeFile(dir.path() / "plain-file", {1});
  session.destinationRoot = (dir.path() / "plain-file").string();
  AddFile(session.itemRoot, u"a", 1, 10);
  EXPECT_EQ(SaveRecoveredItems(), 0);
  EXPECT_TRUE(session.saveReport.failed);
  EXPECT_NE(FailureText().find("Not a directory"), std::string::npos) << FailureText();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind("Error: ", 0), 0u);
}

// A real file system that fills up: a tmpfs of 64 KiB. The file that did not
// fit is not left cut short under its name, and the message names it.
TEST_F(ExtractionTest, AFullDestinationStopsTheSaveKeepsWhatWasWrittenAndNamesTheFileThatDidNotFit) {
  fs::path small = dir.path() / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  session.destinationRoot = small.string();
  AddFile(session.itemRoot, u"fits", 1, 5000);
  AddFile(session.itemRoot, u"too-big", 100, 2u << 20);
  AddFile(session.itemRoot, u"after", 1, 10);
  int result = SaveRecoveredItems();
  std::vector<std::uint8_t> kept = ReadWholeFile(small / "#/fits");
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(small / "#")) saved.push_back(entry.path().filename().string());
  ::umount(small.c_str());
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(session.saveReport.failed);
  const std::string expected = "Cannot save " + (small / "#/too-big").string() + ": No space left on device";
  EXPECT_EQ(FailureText(), expected);
  EXPECT_NE(std::find(host.messages.begin(), host.messages.end(), "Error: " + expected), host.messages.end());
  EXPECT_EQ(kept, DiskBytes(512, 5000));
  EXPECT_EQ(saved, std::vector<std::string>{"fits"}) << "a cut-off or unfinished file was left";
  EXPECT_EQ(session.saveReport.filesWritten, 1u);
}

// A source that fails every read, slowly on a real dying disk, and Stop
// pressed a few reads into one large file: the save ends there instead of
// retrying each of the file's sectors first, and leaves no part of it.
class DyingSource final : public platform::SourceDevice {
 public:
  platform::ReadResult ReadAt(std::uint64_t, void*, std::size_t) override {
    if (++reads == kStopAtRead) session.runFlag.store(0);
    return {0, EIO};
  }
  std::uint64_t SizeInBytes() const override { return kDiskBytes; }
  std::uint32_t SectorSize() const override { return 512; }
  bool IsBlockDevice() const override { return false; }
  static constexpr std::uint64_t kStopAtRead = 10;
  std::uint64_t reads = 0;
};

TEST_F(ExtractionTest, AStopDuringAFileOnAFailingSourceEndsTheSaveWithinTheFileAndLeavesNoPartOfIt) {
  auto dying = std::make_unique<DyingSource>();
  const DyingSource& source = *dying;
  EngineSession::UseWholeDisk(std::move(dying));
  AddFile(session.itemRoot, u"big.bin", 0, kDiskBytes);  // 8192 sectors, each retried alone after a failed step
  AddFile(session.itemRoot, u"next.bin", 0, 512);
  EXPECT_EQ(SaveRecoveredItems(), 0);
  EXPECT_FALSE(session.saveReport.failed) << "a stop is not a failure";
  EXPECT_LE(source.reads, DyingSource::kStopAtRead + 1);
  EXPECT_EQ(Everything(), std::vector<std::string>{"#"});
  EXPECT_EQ(session.saveReport.filesWritten, 0u);
}

// Nothing is written into a file system mounted from the source: neither as
// the destination itself, nor at an "Orphan Files" the save reuses, which
// may have been made a mount point of the source after the destination was
// checked. ntfs-3g mounts the source image there; the save says why it ends.
TEST_F(ExtractionTest, NothingIsWrittenIntoAMountOfTheSourceAtTheDestinationOrAtOrphanFiles) {
  if (std::optional<std::string> why = MountsUnavailable()) GTEST_SKIP() << *why;
  TempDir elsewhere;
  const fs::path image = elsewhere / "source.img";
  MakeSparseFile(image, 8u << 20);
  ASSERT_TRUE(MakeNtfs(image.string()));
  platform::OpenResult opened = platform::OpenSourceDevice(image.string());
  ASSERT_NE(opened.device, nullptr);
  EngineSession::UseWholeDisk(std::move(opened.device));
  const fs::path orphans = dir / kOrphanFolderName;
  Mount mount(Mount::Kind::Ntfs3g, image.string(), orphans);
  ASSERT_TRUE(mount.mounted());
  const std::vector<std::uint8_t> before = ReadWholeFile(image);
  AddFile(session.itemRoot, std::u16string(200, u'\u00E9'), 1, 50);  // no name of 400 bytes fits: to Orphan Files
  for (const fs::path& destination : {dir.path(), orphans}) {
    SCOPED_TRACE(destination);
    session.destinationRoot = destination.string();
    EXPECT_EQ(SaveRecoveredItems(), 0);
    EXPECT_TRUE(session.saveReport.failed);
    EXPECT_NE(FailureText().find("inside a file system mounted from the image being recovered from"),
              std::string::npos)
        << FailureText();
    EXPECT_EQ(host.messages.back(), "Error: " + FailureText());
  }
  EXPECT_TRUE(ReadWholeFile(image) == before) << "the source changed";
  std::vector<std::string> inMount;
  for (const auto& entry : fs::directory_iterator(orphans)) inMount.push_back(entry.path().filename().string());
  EXPECT_EQ(inMount, std::vector<std::string>{}) << "written into the source";
}

TEST(SaveNames, NamesAreShortenedOnCharacterBoundariesKeepingTheExtension) {
  struct Case {
    std::string name;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"holiday-photo.jpeg", 10, "holid.jpeg"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9\xC3\xA9"},
      {"noextension", 4, "noex"},
      {".hidden", 3, ".hi"},
      {"fits.txt", 8, "fits.txt"},
      {"x.verylongextension-beyond-sixteen", 6, "x.very"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenName(c.name, c.limit), c.expected) << c.name;
}

}  // namespace
