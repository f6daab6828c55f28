// The FAT folder walk over directories built by hand: what tools never write,
// and what damage and hostile images do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/scan/fat_scan.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/item_tree.h"
#include "platform/faulty_source.h"
#include "tests/engine/scan/fat_test_volume.h"
#include "tests/support/recording_host.h"

namespace {

// FAT attribute bytes used in the tests below: 0x20 (archive) marks plain files and 0x10 marks
// directories.
constexpr std::uint8_t kFile = 0x20;
constexpr std::uint8_t kDir = 0x10;

// Records progress; can clear the run flag after a number of progress reports.
class ProgressHost final : public EngineHost {
 public:
  // Each (done, total) pair is kept in call order. When stopAfter is non-zero, the report that
  // brings the count to stopAfter clears session.runFlag, and the walk sees this at its next poll.
  // A stopAfter of 0 never stops the walk.
  void Progress(std::uint64_t done, std::uint64_t total) override {
    progress.emplace_back(done, total);
    if (stopAfter != 0 && progress.size() >= stopAfter) session.runFlag = 0;
  }
  // Problems are kept as text, so tests can check that the scan itself reported nothing.
  void Report(const Problem& problem) override { messages.push_back(frontend::ProblemText(problem).text); }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::vector<std::string> messages;
  std::size_t stopAfter = 0;
};

// Parameters are the FAT kind and the sector size; the instantiation below uses FAT16 at 512 and
// 4096, and FAT32 at 512.
class FatScanTest : public ::testing::TestWithParam<std::pair<FileSystemKind, std::uint16_t>> {
 protected:
  // GetParam is usable in the constructor, so the test volume is built with the right geometry
  // before SetUp runs.
  FatScanTest() : volume(GetParam().first, GetParam().second) {}
  // Installs this fixture's host, so progress and problem reports from the scan reach it. TearDown
  // clears it again before resetting the engine.
  void SetUp() override { session.host = &host; }
  void TearDown() override {
    session.host = nullptr;
    ResetEngine();
  }
  DirectoryBytes Root() const { return DirectoryBytes(volume.RootBytes()); }
  DirectoryBytes Cluster() const { return DirectoryBytes(volume.ClusterBytes()); }
  // The parentId that items directly in the root get: 1 on FAT16 and 2 on FAT32.
  std::uint32_t RootId() const { return GetParam().first == FS_FAT16 ? 1 : 2; }
  // Mounts the volume and walks it from a fresh root; the tree is left unpruned.
  int Scan() {
    volume.Mount();
    return ScanMounted();
  }
  // The children of the root's first folder counted by the second letter of
  // their names (the test's tag for the cluster that listed them).
  void CountFirstFolderByLetter(bool filesOnly, std::map<char, std::size_t>& byLetter) {
    // Skips non-folder children until it reaches the first folder. The ASSERT fails the calling
    // test if there is none.
    const NODE* folder = session.itemRoot->child;
    while (folder != nullptr && !folder->IsFolder()) folder = folder->next;
    ASSERT_NE(folder, nullptr);
    for (const NODE* f = folder->child; f != nullptr; f = f->next) {
      // name[1] is read because name[0] is the deleted mark: "XA10000.BIN" counts under 'A'.
      if (!filesOnly || !f->IsFolder()) ++byLetter[static_cast<char>(f->name[1])];
    }
  }
  // std::map iterates its keys in sorted order, so the letters come out as, say, "ABC" however the
  // tree is ordered.
  static std::string Letters(const std::map<char, std::size_t>& byLetter) {
    std::string letters;
    for (const auto& entry : byLetter) letters += entry.first;
    return letters;
  }
  // Scans with every read of cluster failing (none when cluster is 0).
  int ScanWithUnreadableCluster(std::uint32_t cluster) {
    volume.Mount();
    if (cluster != 0) {
      // The failing range is one byte at the cluster's first byte (its first sector times the
      // sector size), so any read that covers the start of the cluster fails.
      const std::uint64_t badOffset = volume.ClusterSector(cluster) * session.volume->SectorBytes();
      EngineSession::FailReads({{badOffset, 1}});
    }
    return ScanMounted();
  }
  int ScanMounted() {
    // Each scan starts with a fresh root and Lost folder and a set run flag. The operation and job
    // are kept as members, so tests can read its counts and its unread ranges after the scan.
    session.itemRoot = CreateRootAndLost(session.volume->Geometry().fatKind);
    session.runFlag = 1;
    operation = std::make_unique<OPERATION>(session.runFlag, host);
    job = std::make_unique<SCANJOB>(*session.volume, *operation, session.itemRoot);
    // Returns 1 when the walk finishes and 0 when it is stopped, as
    // ProgressOncePerChildAndStopEndsTheWalk expects.
    return ScanFatFolder(*job, session.itemRoot);
  }
  std::map<std::string, const NODE*> Tree() const { return NodesByPath(session.itemRoot); }

  FatTestVolume volume;
  ProgressHost host;
  std::unique_ptr<OPERATION> operation;  // of the last scan
  std::unique_ptr<SCANJOB> job;
};

TEST_P(FatScanTest, ListsDeletedItemsAndLiveFoldersOnly) {
  // The root holds a live folder, a deleted folder, a long-named deleted file, a live file, and a
  // deleted empty file with first cluster 0.
  volume.WriteRoot(Root()
                       .Add(ShortEntry("DOCS", kDir, 10))
                       .Add(ShortEntry("\xE5LD", kDir, 11))
                       .Add(LongNameEntries(u"Ünïcødé — 名前.txt"))
                       .Add(ShortEntry("\xE5NICOD~1TXT", kFile, 20, 1234))
                       .Add(ShortEntry("LIVE    TXT", kFile, 21, 10))
                       .Add(ShortEntry("\xE5MPTY   TXT", kFile, 0, 0))
                       .bytes());
  // Only DOCS gets a chain; clusters 11 and 12 are left free, as they would be after a deletion.
  volume.Chain({10});
  // Case flags 0x18 make both the base and the extension lower case, so the deleted NOTES.TXT is
  // listed as "Xotes.txt".
  volume.WriteCluster(10, Cluster().Dots(10, 0).Add(ShortEntry("\xE5OTES   TXT", kFile, 22, 7, 0x18)).bytes());
  // A deleted folder's FAT entries are free; only its first cluster is read.
  volume.WriteCluster(11, Cluster()
                              .Dots(11, 0)
                              .Add(ShortEntry("KEPT    TXT", kFile, 23, 5))
                              .Add(ShortEntry("INNER", kDir, 12))
                              .bytes());
  volume.WriteCluster(12, Cluster().Dots(12, 11).Add(ShortEntry("DEEP    BIN", kFile, 24, 9)).bytes());
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  std::vector<std::string> paths;
  for (auto& [path, node] : tree) paths.push_back(path);
  // LIVE.TXT is missing because it is a live file, and the empty file is missing because it has no
  // first cluster. Lost is present because the tree is not pruned.
  EXPECT_EQ(paths, (std::vector<std::string>{"DOCS", "DOCS/Xotes.txt", "Lost", "XLD", "XLD/INNER", "XLD/INNER/DEEP.BIN",
                                             "XLD/KEPT.TXT", "Ünïcødé — 名前.txt"}));
  const NODE* unicode = tree["Ünïcødé — 名前.txt"];
  // The item's id is its first cluster, 20, and its parentId is the root's id.
  EXPECT_EQ(unicode->flags, 0);
  EXPECT_EQ(unicode->size, 1234u);
  EXPECT_EQ(unicode->id, 20u);
  EXPECT_EQ(unicode->parentId, RootId());
  EXPECT_EQ(unicode->creationDate, 0x5A8E);
  EXPECT_EQ(tree["DOCS"]->flags, NODE_LIVE | NODE_FOLDER);
  EXPECT_EQ(tree["XLD"]->flags, NODE_FOLDER);
  // Inside a deleted folder, an entry's own deleted mark does not decide its state; the folder's
  // does.
  EXPECT_EQ(tree["XLD/KEPT.TXT"]->flags, 0) << "a live-looking file inside a deleted folder is deleted";
  EXPECT_EQ(tree["XLD/INNER"]->flags, NODE_FOLDER);
  // Folder ids are first clusters too, so DEEP.BIN's parent is INNER's cluster 12.
  EXPECT_EQ(tree["XLD/INNER/DEEP.BIN"]->parentId, 12u);
}

TEST_P(FatScanTest, EndMarkerAndGarbageEndTheDirectory) {
  struct Case {
    const char* what;
    EntryBytes stopper;
  };
  // The attribute 0x31 lies above 0x30, and 0x18 sets both the directory and the volume-label
  // bits. Both cases are expected to end the directory like a zero end-marker entry.
  EntryBytes badAttributes = ShortEntry("\xE5GARBAGEBIN", 0x31, 30);
  EntryBytes attributes18 = ShortEntry("\xE5GARBAGEBIN", 0x18, 30);
  for (Case c : {Case{"end marker", EntryBytes{}}, Case{"attribute above 0x30", badAttributes},
                 Case{"attribute 0x18", attributes18}}) {
    // The same root is rewritten for each case, and ResetEngine at the end of the loop clears the
    // previous scan's tree.
    volume.WriteRoot(Root()
                         .Add(ShortEntry("\xE5" "EFORE  TXT", kFile, 20, 1))
                         .Add(c.stopper)
                         .Add(ShortEntry("\xE5" "FTER   TXT", kFile, 21, 1))
                         .bytes());
    ASSERT_EQ(Scan(), 1);
    auto tree = Tree();
    EXPECT_TRUE(tree.count("XEFORE.TXT")) << c.what;
    EXPECT_FALSE(tree.count("XFTER.TXT")) << c.what;
    ResetEngine();
  }
}

TEST_P(FatScanTest, RejectedEntriesAreSkippedAndReadingGoesOn) {
  // A first cluster of this value is rejected: 0xFFF0 on FAT16 and 0x0FFFFF00 on FAT32.
  const std::uint32_t limit = GetParam().first == FS_FAT16 ? 0xFFF0 : 0x0FFFFF00;
  // Entries rejected in turn: attribute 0, case flags 0x01 and 0x20, first cluster 1, the root's
  // own id, the limit above, and a long-named entry with first cluster 0 but a non-zero size.
  volume.WriteRoot(Root()
                       .Add(ShortEntry("\xE5" "TTR0   TXT", 0x00, 20, 1))
                       .Add(ShortEntry("\xE5" "ASE01  TXT", kFile, 21, 1, 0x01))
                       .Add(ShortEntry("\xE5" "ASE20  TXT", kFile, 22, 1, 0x20))
                       .Add(ShortEntry("\xE5" "LUSTER1TXT", kFile, 1, 1))
                       .Add(ShortEntry("\xE5" "LUSTERRTXT", kFile, RootId(), 1))
                       .Add(ShortEntry("\xE5" "LUSTERBTXT", kFile, limit, 1))
                       .Add(LongNameEntries(u"name of a rejected entry"))
                       .Add(ShortEntry("\xE5" "AMEOF~1TXT", kFile, 0, 1))
                       .Add(ShortEntry("\xE5" "CCEPTEDTXT", kFile, 23, 1))
                       .bytes());
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  // Lost is dropped, so only listed entries remain to be counted.
  tree.erase("Lost");
  ASSERT_EQ(tree.size(), 1u);
  // The long-name run just before the rejected entry must not be attached to the next short entry.
  EXPECT_EQ(tree.begin()->first, "XCCEPTED.TXT") << "a rejected entry's long name is not passed on";
}

TEST_P(FatScanTest, VolumeLabelFirstIsPassedOver) {
  // A volume label with cluster 0 comes first. It is skipped rather than ending the directory, so
  // the entry after it is still read.
  volume.WriteRoot(Root()
                       .Add(ShortEntry("MY LABEL   ", 0x08, 0))
                       .Add(ShortEntry("\xE5" "ONE    TXT", kFile, 20, 1))
                       .bytes());
  ASSERT_EQ(Scan(), 1);
  EXPECT_TRUE(Tree().count("XONE.TXT"));
}

TEST_P(FatScanTest, LongNameRunsCarryOverIntoTheNextCluster) {
  // Folder 10 -> 11: a run cut in two by the cluster end. Folder 12 -> 13: a
  // run that fills its cluster to the end, its short entry opening the next.
  std::vector<EntryBytes> split = LongNameEntries(u"a name that is cut in two by the end of a cluster.txt");
  // This name fills its final long-name entry exactly, so the run ends on a slot boundary.
  std::vector<EntryBytes> whole = LongNameEntries(u"a name whose short entry lies in the next cluster");
  // At least four pieces are needed, so that two end cluster 10 and two or more go on in cluster
  // 11.
  ASSERT_GE(split.size(), 4u);
  DirectoryBytes first = Cluster().Dots(10, 0);
  DirectoryBytes third = Cluster().Dots(12, 0);
  // Slots 0 and 1 hold "." and "..". The fillers are named from the last three digits of 1000 + i,
  // so slot 2 holds "XILL002.BIN".
  for (std::size_t i = 2; i < first.EntryCount(); ++i) {
    EntryBytes filler = ShortEntry("\xE5" "ILL" + std::to_string(1000 + i).substr(1) + " BIN", kFile, 100, 1);
    first.At(i).Add(filler);
    third.At(i).Add(filler);
  }
  // The last two slots of cluster 10 get the first two pieces of the run, in place of fillers. The
  // rest of the run and its short entry follow in cluster 11.
  first.At(first.EntryCount() - 2).Add(split[0]).Add(split[1]);
  // The whole run takes the final slots of cluster 12, so its short entry is the first entry of
  // cluster 13.
  third.At(third.EntryCount() - whole.size()).Add(whole);
  DirectoryBytes second = Cluster();
  for (std::size_t i = 2; i < split.size(); ++i) second.Add(split[i]);
  second.Add(ShortEntry("\xE5" "AMETH~1TXT", kFile, 40, 3));
  volume.WriteRoot(Root().Add(ShortEntry("SPLIT", kDir, 10)).Add(ShortEntry("WHOLE", kDir, 12)).bytes());
  volume.Chain({10, 11});
  volume.Chain({12, 13});
  volume.WriteCluster(10, first.bytes());
  volume.WriteCluster(11, second.bytes());
  volume.WriteCluster(12, third.bytes());
  volume.WriteCluster(13, Cluster().Add(ShortEntry("\xE5" "AMEWH~1TXT", kFile, 41, 3)).bytes());
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  EXPECT_TRUE(tree.count("SPLIT/a name that is cut in two by the end of a cluster.txt"));
  EXPECT_TRUE(tree.count("WHOLE/a name whose short entry lies in the next cluster"));
  EXPECT_TRUE(tree.count("SPLIT/XILL002.BIN"));
  // Children are linked newest first (see the order noted in the progress test), so SPLIT's first
  // child is the entry read last: the joined long name.
  EXPECT_EQ(tree["SPLIT"]->child->name.substr(0, 6), u"a name") << "no piece of a cut run is listed on its own";
}

TEST_P(FatScanTest, LongNamesAreCutTo255Characters) {
  std::u16string name;
  // 300 characters cycling a to z, which needs more long-name entries than a 255-character name
  // would.
  for (int i = 0; i < 300; ++i) name.push_back(static_cast<char16_t>(u'a' + i % 26));
  volume.WriteRoot(Root().Add(LongNameEntries(name)).Add(ShortEntry("\xE5" "AAAAA~1TXT", kFile, 20, 1)).bytes());
  ASSERT_EQ(Scan(), 1);
  const NODE* item = session.itemRoot->child;
  ASSERT_NE(item, nullptr);
  // Only the first 255 characters are kept; nameLength reports 255.
  EXPECT_EQ(item->name, name.substr(0, 255));
  EXPECT_EQ(item->nameLength(), 255);
}

TEST_P(FatScanTest, ReusedFirstClusterShowsNoContents) {
  volume.WriteRoot(Root()
                       .Add(ShortEntry("\xE5" "OVED", kDir, 10))
                       .Add(ShortEntry("\xE5" "ILEDATA", kDir, 11))
                       .bytes());
  // Cluster 10 now opens another folder (its "." names cluster 14).
  volume.WriteCluster(10, Cluster().Dots(14, 0).Add(ShortEntry("\xE5" "THERS  TXT", kFile, 30, 1)).bytes());
  // Cluster 11 now holds file data.
  volume.WriteCluster(11, Cluster().Add(ShortEntry("\xE5" "RANDOM TXT", kFile, 31, 1)).bytes());
  // Neither deleted folder may take entries from a cluster that now belongs to something else.
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  EXPECT_EQ(tree["XOVED"]->child, nullptr);
  EXPECT_EQ(tree["XILEDATA"]->child, nullptr);
  // Once the two emptied folders and Lost are pruned, nothing is left.
  PruneTree(session.itemRoot);
  EXPECT_EQ(Tree().size(), 0u) << "empty deleted folders and Lost are pruned";
}

TEST_P(FatScanTest, TwinFoldersKeepTheLiveOne) {
  // Two entries point at cluster 10 and two at cluster 11, a deleted one and a live one each, in
  // both orders.
  volume.WriteRoot(Root()
                       .Add(ShortEntry("\xE5" "ARLIER", kDir, 10))
                       .Add(ShortEntry("NOW", kDir, 10))
                       .Add(ShortEntry("LIVE", kDir, 11))
                       .Add(ShortEntry("\xE5" "ATER", kDir, 11))
                       .bytes());
  volume.Chain({10});
  volume.Chain({11});
  volume.WriteCluster(10, Cluster().Dots(10, 0).Add(ShortEntry("LIVEFILETXT", kFile, 30, 1)).bytes());
  volume.WriteCluster(11, Cluster().Dots(11, 0).Add(ShortEntry("LIVEFILETXT", kFile, 31, 1)).bytes());
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  std::vector<std::string> paths;
  for (auto& [path, node] : tree) paths.push_back(path);
  // Only the live twin of each pair is listed, whichever comes first. The live files inside them
  // are not listed.
  EXPECT_EQ(paths, (std::vector<std::string>{"LIVE", "Lost", "NOW"}));
  EXPECT_EQ(tree["NOW"]->flags, NODE_LIVE | NODE_FOLDER);
}

TEST_P(FatScanTest, DeletedEntryOfAFolderNowElsewhereShowsNothing) {
  // MOVED (cluster 10) lives in NEWPLACE now; its old entry in the root is
  // deleted and comes first in chain order. Its "." still matches, its ".."
  // does not.
  volume.WriteRoot(Root().Add(ShortEntry("NEWPLACE", kDir, 11)).Add(ShortEntry("\xE5LDPLACE", kDir, 10)).bytes());
  volume.Chain({10});
  volume.Chain({11});
  // MOVED, cluster 10, now lives in NEWPLACE.
  volume.WriteCluster(11, Cluster().Dots(11, 0).Add(ShortEntry("MOVED", kDir, 10)).bytes());
  // The ".." of cluster 10 names 11, NEWPLACE, not the root (0), so the old root entry's claim on
  // it fails.
  volume.WriteCluster(10, Cluster()
                              .Dots(10, 11)
                              .Add(ShortEntry("LIVEFILETXT", kFile, 30, 1))
                              .Add(ShortEntry("\xE5" "ONEFILETXT", kFile, 31, 1))
                              .bytes());
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  // OLDPLACE lists nothing, yet the folder is read under its live entry. There, only its deleted
  // file is listed.
  EXPECT_EQ(tree["XLDPLACE"]->child, nullptr);
  EXPECT_TRUE(tree.count("NEWPLACE/MOVED/XONEFILE.TXT"));
  EXPECT_FALSE(tree.count("NEWPLACE/MOVED/LIVEFILE.TXT"));
}

TEST_P(FatScanTest, ChainRunningIntoAnotherDirectoryStops) {
  volume.WriteRoot(Root().Add(ShortEntry("SECOND", kDir, 12)).Add(ShortEntry("FIRST", kDir, 10)).bytes());
  // Both chains lead into cluster 11. FIRST, added second, is read first in chain order, so it
  // takes the cluster.
  volume.Chain({10, 11});
  volume.Chain({12, 11});  // damage: the chain joins FIRST's
  // A cluster with free slots would end at its first zero entry. Filling every slot makes the walk
  // follow the chain on to 11.
  DirectoryBytes full = Cluster().Dots(10, 0);  // a full first cluster, so reading goes on
  for (std::size_t i = 2; i < full.EntryCount(); ++i) full.Add(ShortEntry("\xE5" "NE     TXT", kFile, 30, 1));
  volume.WriteCluster(10, full.bytes());
  volume.WriteCluster(11, Cluster().Add(ShortEntry("\xE5" "WO     TXT", kFile, 31, 1)).bytes());
  volume.WriteCluster(12, Cluster().Dots(12, 0).Add(ShortEntry("\xE5" "HREE   TXT", kFile, 32, 1)).bytes());
  ASSERT_EQ(Scan(), 1);
  auto tree = Tree();
  EXPECT_TRUE(tree.count("FIRST/XNE.TXT"));
  EXPECT_TRUE(tree.count("FIRST/XWO.TXT"));
  EXPECT_TRUE(tree.count("SECOND/XHREE.TXT"));
  // SECOND's chain stops at cluster 11, which has already been read for FIRST.
  EXPECT_FALSE(tree.count("SECOND/XWO.TXT"));
}

// A deleted folder's chain is cleared, so its directory is read on through
// the free clusters after the first for as long as they hold entries.
TEST_P(FatScanTest, DeletedFolderRunsOnThroughFreeClustersThatHoldEntries) {
  // Cluster 10 opens the folder, 11 is full of entries, 12 ends it, 13 follows the end.
  auto filled = [&](DirectoryBytes bytes, char letter, std::size_t count) {
    // Each call appends count deleted entries tagged by letter, such as "XA10000.BIN". The copy it
    // is given is filled and returned.
    for (std::size_t i = 0; i < count; ++i) {
      std::string digits = std::to_string(10000 + i);
      bytes.Add(ShortEntry(std::string("\xE5") + letter + digits + " BIN", kFile, 30, 1));
    }
    return bytes;
  };
  // Entries per cluster. Cluster 10 gets two fewer because of its "." and ".." slots, so it is
  // filled to the end.
  const std::size_t perCluster = Cluster().EntryCount();
  struct Case {
    const char* what;
    std::function<void(FatTestVolume&)> change;
    bool live;
    std::string expected;  // the letters of the clusters read
    std::uint32_t unreadable = 0;  // a cluster whose reads fail, when non-zero
  };
  // Expected letters: 10 gives A, 11 gives B, 12 gives C and ends at its end marker, and 13 (D)
  // must not be read. Anything in use, data, another folder's dots, or a live chain cuts the run
  // after A.
  const std::vector<Case> cases = {
      {"free clusters of entries up to the end marker", [](FatTestVolume&) {}, false, "ABC"},
      {"the second cluster in use", [](FatTestVolume& v) { v.SetFatEntry(11, 0xFFFF); }, false, "A"},
      {"the third cluster in use", [](FatTestVolume& v) { v.SetFatEntry(12, 0xFFFF); }, false, "AB"},
      {"file data after the first",
       [&](FatTestVolume& v) { v.WriteCluster(11, std::vector<std::uint8_t>(Cluster().bytes().size(), 'q')); }, false, "A"},
      {"another folder's start after the first",
       [&](FatTestVolume& v) { v.WriteCluster(11, filled(Cluster().Dots(11, 10), 'B', 3).bytes()); }, false, "A"},
      {"a live folder keeps to its chain", [](FatTestVolume& v) { v.Chain({10}); }, true, "A"},
  };
  for (const Case& c : cases) {
    volume.WriteRoot(Root().Add(ShortEntry(c.live ? "OLD" : "\xE5LD", kDir, 10)).bytes());
    // Frees the FAT entries of clusters 10 to 13 at the start of each case, undoing the previous
    // case's change to the shared volume.
    for (std::uint32_t cluster : {10u, 11u, 12u, 13u}) volume.SetFatEntry(cluster, 0);
    // Cluster 11 holds a full cluster of entries, while cluster 12 holds only three, so its zero
    // slots end the directory.
    volume.WriteCluster(10, filled(Cluster().Dots(10, 0), 'A', perCluster - 2).bytes());
    volume.WriteCluster(11, filled(Cluster(), 'B', perCluster).bytes());
    volume.WriteCluster(12, filled(Cluster(), 'C', 3).bytes());
    volume.WriteCluster(13, filled(Cluster(), 'D', 3).bytes());
    c.change(volume);
    // None of these cases sets unreadable, so no reads fail here.
    ASSERT_EQ(ScanWithUnreadableCluster(c.unreadable), 1) << c.what;
    // Reading on through free clusters must not produce any problem report.
    EXPECT_TRUE(host.messages.empty()) << c.what;
    std::map<char, std::size_t> byLetter;
    ASSERT_NO_FATAL_FAILURE(CountFirstFolderByLetter(false, byLetter)) << c.what;
    const std::string letters = Letters(byLetter);
    EXPECT_EQ(letters, c.expected) << c.what;
    // All of the first cluster's A entries are listed in each case. B's full count is checked only
    // where B is expected at all.
    EXPECT_EQ(byLetter['A'], perCluster - 2) << c.what;
    if (c.expected == "ABC") {
      EXPECT_EQ(byLetter['B'], perCluster) << c.what;
    }
    ResetEngine();
  }
}

// A deleted folder whose clusters so far end full of entries goes on in the
// first free cluster after its files' data that holds entries: here its
// files fill clusters 20 to 22, 23 holds data, 24 is in use and 25 goes on.
TEST_P(FatScanTest, DeletedFolderGoesOnAfterItsFilesData) {
  const std::size_t perCluster = Cluster().EntryCount();
  // Each file has first cluster 20 and a size of three clusters. This is the case where their data
  // fills 20 to 22, as the comment above describes.
  const std::uint32_t fileBytes = 3 * volume.ClusterBytes();
  // Deleted files tagged by letter, all with first cluster 20 and size fileBytes.
  auto named = [&](DirectoryBytes bytes, char letter, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      bytes.Add(ShortEntry(std::string("\xE5") + letter + std::to_string(10000 + i) + " BIN", kFile, 20, fileBytes));
    }
    return bytes;
  };
  // A cluster of 'q' bytes, which does not read as directory entries.
  const std::vector<std::uint8_t> data(volume.ClusterBytes(), 'q');
  struct Case {
    const char* what;
    std::function<void(FatTestVolume&)> change;
    std::string expected;  // the letters of the clusters read
    std::uint32_t unreadable = 0;  // a cluster whose reads fail, when non-zero
  };
  // In the base case, 11 and 23 hold data, 24 is in use, and 25 is free with B entries, so the
  // folder goes on in 25.
  const std::vector<Case> cases = {
      {"the cluster after the data and the one in use", [](FatTestVolume&) {}, "AB"},
      {"a subfolder of this one made between its files",
       [&](FatTestVolume& v) { v.WriteCluster(23, Cluster().Dots(23, 10).bytes()); }, "AB"},
      {"another folder's start before it",
       [&](FatTestVolume& v) { v.WriteCluster(23, named(Cluster().Dots(23, 0), 'C', 3).bytes()); }, "A"},
      {"entries that repeat one of this folder's short names",
       [&](FatTestVolume& v) { v.WriteCluster(25, named(named(Cluster(), 'B', 3), 'A', 1).bytes()); }, "A"},
      {"a first cluster that ends with the end marker",
       [&](FatTestVolume& v) { v.WriteCluster(10, named(Cluster().Dots(10, 0), 'A', perCluster - 3).bytes()); }, "A"},
      {"nothing but data within reach", [&](FatTestVolume& v) { v.WriteCluster(25, data); }, "A"},
      // Probes reach free space the scan never needed before: a bad sector
      // there is passed over quietly instead of ending the scan.
      {"an unreadable free cluster on the way", [](FatTestVolume&) {}, "AB", 23},
  };
  for (const Case& c : cases) {
    // Cluster 10 is written full, with perCluster - 2 entries after the dots, so its directory
    // does not end inside the cluster.
    volume.WriteRoot(Root().Add(ShortEntry("\xE5LD", kDir, 10)).bytes());
    volume.WriteCluster(10, named(Cluster().Dots(10, 0), 'A', perCluster - 2).bytes());
    volume.WriteCluster(11, data);
    volume.WriteCluster(23, data);
    // 24 is marked in use, so its D entries must never be listed.
    volume.SetFatEntry(24, 0xFFFF);
    volume.WriteCluster(24, named(Cluster(), 'D', 3).bytes());
    // Three B entries are followed by zero slots, so the folder ends inside cluster 25.
    volume.WriteCluster(25, named(Cluster(), 'B', 3).bytes());
    c.change(volume);
    ASSERT_EQ(ScanWithUnreadableCluster(c.unreadable), 1) << c.what;
    EXPECT_TRUE(host.messages.empty()) << c.what;
    std::map<char, std::size_t> byLetter;
    // Files only: a subfolder found in 23 in the second case is left out of the count.
    ASSERT_NO_FATAL_FAILURE(CountFirstFolderByLetter(true, byLetter)) << c.what;
    const std::string letters = Letters(byLetter);
    EXPECT_EQ(letters, c.expected) << c.what;
    // Where B is expected, exactly the three entries of cluster 25 are listed.
    if (c.expected == "AB") {
      EXPECT_EQ(byLetter['B'], 3u) << c.what;
    }
    ResetEngine();
  }
}

TEST_P(FatScanTest, DirectoryCyclesAndSharedFoldersAreReadOnce) {
  // Each level names the next folder twice, and the last leads back to the
  // first and to the root: read naively, 2^20 directories and no end.
  const std::uint32_t levels = 20;
  // Each level's cluster holds A and B, both pointing to the next level, a ROOT entry, and one
  // deleted file, 100 + i.
  volume.WriteRoot(Root().Add(ShortEntry("TOP", kDir, 10)).bytes());
  for (std::uint32_t i = 0; i < levels; ++i) {
    const std::uint32_t self = 10 + i;
    // The last level points back to cluster 10, closing the cycle.
    const std::uint32_t next = i + 1 < levels ? self + 1 : 10;
    volume.Chain({self});
    // On FAT16 the root has no cluster, so ROOT points to cluster 10 instead of to id 2.
    volume.WriteCluster(self, Cluster()
                                  .Dots(self, i == 0 ? 0 : self - 1)
                                  .Add(ShortEntry("A", kDir, next))
                                  .Add(ShortEntry("B", kDir, next))
                                  .Add(ShortEntry("ROOT", kDir, RootId() == 2 ? 2 : 10))
                                  .Add(ShortEntry("\xE5" "ILE    TXT", kFile, 100 + i, 1))
                                  .bytes());
  }
  ASSERT_EQ(Scan(), 1);
  // totalCount equals the 20 deleted files, one per directory: each directory is read once,
  // however many entries lead to it.
  EXPECT_EQ(operation->totalCount, levels) << "each directory's files are counted once";
}

TEST_P(FatScanTest, DeepFoldersNeedNoCallStack) {
  // Kept to a few MiB of image: fewer levels where clusters are large.
  const std::uint32_t depth = volume.ClusterBytes() > 4096 ? 800 : 3000;
  // A single chain of folders all named D, each holding the next. Only the last holds a file.
  volume.WriteRoot(Root().Add(ShortEntry("D", kDir, 10)).bytes());
  for (std::uint32_t i = 0; i < depth; ++i) {
    const std::uint32_t self = 10 + i;
    DirectoryBytes dir = Cluster().Dots(self, i == 0 ? 0 : self - 1);
    if (i + 1 < depth) {
      dir.Add(ShortEntry("D", kDir, self + 1));
    } else {
      dir.Add(ShortEntry("\xE5" "OTTOM  TXT", kFile, 9000, 1));
    }
    volume.Chain({self});
    volume.WriteCluster(self, dir.bytes());
  }
  // With depth at 800 or 3000 levels, the walk must not recurse once per level.
  ASSERT_EQ(Scan(), 1);
  EXPECT_EQ(operation->totalCount, 1u);
  EXPECT_EQ(operation->doneCount, 1u);
  // After pruning, Lost is gone and the chain of D folders remains, because it leads to the
  // deleted file.
  PruneTree(session.itemRoot);
  std::size_t levels = 0;
  // Follows first children down: depth folders plus the file gives depth + 1.
  for (const NODE* n = session.itemRoot->child; n != nullptr; n = n->child) ++levels;
  EXPECT_EQ(levels, depth + 1);
}

TEST_P(FatScanTest, ProgressOncePerChildAndStopEndsTheWalk) {
  volume.WriteRoot(Root()
                       .Add(ShortEntry("\xE5" "ILE1   TXT", kFile, 20, 1))
                       .Add(ShortEntry("\xE5" "ILE2   TXT", kFile, 21, 1))
                       .Add(ShortEntry("SUB", kDir, 10))
                       .bytes());
  volume.Chain({10});
  volume.WriteCluster(10, Cluster().Dots(10, 0).Add(ShortEntry("\xE5" "ILE3   TXT", kFile, 22, 1)).bytes());
  ASSERT_EQ(Scan(), 1);
  // Children in chain order: SUB, FILE2, FILE1, Lost; SUB holds FILE3.
  using P = std::pair<std::uint64_t, std::uint64_t>;
  // Five reports, one per child in the tree. total is 2 until SUB's directory adds FILE3, and done
  // ends at the three deleted files.
  EXPECT_EQ(host.progress, (std::vector<P>{{0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  ResetEngine();
  host.progress.clear();
  // The first progress call clears the run flag, so the scan returns 0 after one report.
  host.stopAfter = 1;
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(host.progress.size(), 1u);
  // SUB is the folder being polled when the flag drops, so its file is never read.
  EXPECT_EQ(Tree().count("SUB/XILE3.TXT"), 0u) << "the folder polled at the stop is not read";
}

// A directory that cannot be read is passed over: the walk goes on, what it
// found stays, and the unread sector is left for the operation to report.
TEST_P(FatScanTest, UnreadableDirectoryIsPassedOverAndTheWalkGoesOn) {
  // A deleted file, an unreadable folder BAD (cluster 10), and a readable folder GOOD (cluster
  // 11), in that order.
  volume.WriteRoot(Root()
                       .Add(ShortEntry("\xE5" "OUND   TXT", kFile, 20, 1))
                       .Add(ShortEntry("BAD", kDir, 10))
                       .Add(ShortEntry("GOOD", kDir, 11))
                       .bytes());
  volume.Chain({10});
  volume.Chain({11});
  volume.WriteCluster(10, Cluster().Dots(10, 0).Add(ShortEntry("\xE5" "OST    TXT", kFile, 30, 1)).bytes());
  volume.WriteCluster(11, Cluster().Dots(11, 0).Add(ShortEntry("\xE5" "FTER   TXT", kFile, 31, 1)).bytes());
  // The scan still returns 1, even though BAD's only cluster fails to read.
  ASSERT_EQ(ScanWithUnreadableCluster(10), 1);
  // The failure is kept in the operation's unread ranges, not reported through the host.
  EXPECT_TRUE(host.messages.empty()) << "the scan itself tells nobody";
  EXPECT_TRUE(Tree().count("XOUND.TXT"));
  EXPECT_TRUE(Tree().count("GOOD/XFTER.TXT")) << "the folder after the bad one is read";
  EXPECT_FALSE(Tree().count("BAD/XOST.TXT"));
  ASSERT_FALSE(operation->Unread().Clean());
  // The first unread range starts at the byte where cluster 10 begins.
  EXPECT_EQ(operation->Unread().Ranges()[0].offset, volume.ClusterSector(10) * session.volume->SectorBytes());
}

// With 4096-byte sectors a FAT sector holds 2048 FAT16 entries, and
// fatEntryCount counts them so; a bound of 256 per sector would turn away
// most of the volume.
TEST(FatScanLargeSectors, ClustersBeyondFatEntryCountAreListed) {
  // FAT16 with 4096-byte sectors. Clusters 280, 281 and 300 lie above the 256 entries that a
  // 512-byte FAT sector holds, but below 2048.
  FatTestVolume volume(FS_FAT16, 4096, 1);
  volume.WriteRoot(DirectoryBytes(volume.RootBytes())
                       .Add(ShortEntry("\xE5" "ARFILE TXT", 0x20, 300, 5))
                       .Add(ShortEntry("\xE5" "ARDIR", 0x10, 280))
                       .bytes());
  volume.WriteCluster(280, DirectoryBytes(volume.ClusterBytes())
                                .Dots(280, 0)
                                .Add(ShortEntry("\xE5" "NSIDE  TXT", 0x20, 281, 5))
                                .bytes());
  volume.Mount();
  // 4096 / 2 bytes per FAT16 entry gives 2048 entries per FAT sector.
  ASSERT_EQ(session.volume->Geometry().fatEntryCount, 2048u);
  session.itemRoot = CreateRootAndLost(session.volume->Geometry().fatKind);
  session.runFlag = 1;
  // A plain TEST has no fixture, so the host, operation and job are locals. ResetEngine at the end
  // stands in for TearDown.
  SilentHost host;
  OPERATION operation(session.runFlag, host);
  SCANJOB job(*session.volume, operation, session.itemRoot);
  // Both the file at cluster 300 and the folder at 280, with its file at 281, must be listed.
  ASSERT_EQ(ScanFatFolder(job, session.itemRoot), 1);
  auto tree = NodesByPath(session.itemRoot);
  EXPECT_TRUE(tree.count("XARFILE.TXT"));
  EXPECT_TRUE(tree.count("XARDIR/XNSIDE.TXT"));
  ResetEngine();
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatScanTest,
                         ::testing::Values(std::make_pair(FS_FAT16, std::uint16_t{512}),
                                           std::make_pair(FS_FAT16, std::uint16_t{4096}),
                                           std::make_pair(FS_FAT32, std::uint16_t{512})),
                         [](const auto& info) {
                           // Names the instances from their parameters, for example
                           // "Fat16Sector4096".
                           return std::string(info.param.first == FS_FAT16 ? "Fat16" : "Fat32") + "Sector" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
