// Whole scans of small NTFS volumes built in memory, for the cases real
// formatting tools cannot produce: damaged tables, records met out of order,
// hostile lengths, failing reads.
#include "engine/filesystems/volume_opening.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/volume/boot_sector.h"
#include "engine/session/session.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/engine/scan/record_builder.h"
#include "tests/support/recording_host.h"

namespace {

class RecordingHost final : public EngineHost {
 public:
  void Progress(std::uint64_t done, std::uint64_t total) override { progress.emplace_back(done, total); }
  void Report(const Problem& problem) override {
    const frontend::MessageText message = frontend::ProblemText(problem);
    messages.push_back(message.caption + ": " + message.text);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::vector<std::string> messages;
};

constexpr std::uint32_t kTableClusters = 40;  // 160 records at clusters 4-43
constexpr std::uint64_t kRecordSector0 = VolumeBuilder::kMftCluster * 8;

Bytes File(std::uint32_t parent, const std::u16string& name, std::size_t size, std::uint16_t flags = 0) {
  return RecordBuilder()
      .Flags(flags)
      .StandardInformation(FileTimeOf(2023, 6, 1), FileTimeOf(2023, 6, 2))
      .FileName(Reference(parent), name)
      .ResidentData(Bytes(size, 'd'))
      .Build();
}

Bytes Folder(std::uint32_t parent, const std::u16string& name, std::uint16_t flags = 2) {
  return RecordBuilder()
      .Flags(flags)
      .StandardInformation(FileTimeOf(2022, 1, 2), FileTimeOf(2022, 1, 3))
      .FileName(Reference(parent), name)
      .Build();
}

class NtfsScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    volume.records[0] = VolumeBuilder::TableRecord(kTableClusters);
    volume.mirror[0] = volume.records[0];
  }

  int Open(std::vector<platform::ByteRange> bad = {}) {
    std::shared_ptr<platform::SourceDevice> source = std::make_shared<platform::MemorySource>(volume.Build());
    if (!bad.empty()) source = std::make_shared<platform::FaultySource>(source, bad);
    session.device = SourceView(source);
    session.volume = OpenVolumeAt(session.device, 0);
    return session.volume != nullptr ? 1 : 0;
  }
  std::uint32_t RecordCount() const { return NtfsState(*session.volume)->mftRecordCount; }

  // Runs the scan the way the scan driver does.
  int Scan(bool prune = true) {
    session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    operation = std::make_unique<OPERATION>(session.runFlag, host);
    SCANJOB job(*session.volume, *operation, session.itemRoot);
    StartIndex(job.index, session.itemRoot);
    int result = ScanNtfs(job);
    AttachOrphans(job.index);
    if (prune) PruneTree(session.itemRoot);
    return result;
  }

  // Every node as "path flags size", in pre-order.
  std::vector<std::string> Listing() {
    std::vector<std::string> lines;
    Collect(session.itemRoot, "", lines, 0);
    return lines;
  }
  void Collect(const NODE* folder, const std::string& prefix, std::vector<std::string>& lines, int depth) {
    ASSERT_LT(depth, 64) << "the tree has a loop";
    for (const NODE* c = folder->child; c != nullptr; c = c->next) {
      std::string path = prefix + Utf16ToUtf8(c->name);
      lines.push_back(path + " " + std::to_string(c->flags) + " " + std::to_string(c->size));
      Collect(c, path + "/", lines, depth + 1);
    }
  }
  const NODE* Find(const std::u16string& path) {
    const NODE* node = session.itemRoot;
    std::size_t start = 0;
    while (node != nullptr && start <= path.size()) {
      std::size_t end = path.find(u'/', start);
      std::u16string part = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
      const NODE* c = node->child;
      while (c != nullptr && c->name != part) c = c->next;
      node = c;
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
    return node;
  }

  VolumeBuilder volume;
  RecordingHost host;
  std::unique_ptr<OPERATION> operation;  // of the last scan
  EngineSession bound{host, EngineSession::RunFlag::Set};  // last: released before the members above
};

using Lines = std::vector<std::string>;

TEST_F(NtfsScanTest, KeepsDeletedItemsUnderTheirFolders) {
  volume.records[3] = File(5, u"system.txt", 10);  // records 0-10 belong to the volume
  volume.records[20] = Folder(5, u"docs", 3);
  volume.records[21] = File(20, u"old.txt", 50);
  volume.records[22] = File(20, u"keep.txt", 60, 1);
  volume.records[23] = Folder(5, u"gone");
  volume.records[24] = File(23, u"inner.bin", 70);
  volume.records[25] = File(20, u"empty.txt", 0);
  volume.records[26] = RecordBuilder().Flags(0).Base(Reference(22)).FileName(Reference(20), u"ext").ResidentData({1}).Build();
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(RecordCount(), 160u);
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(Listing(), (Lines{"gone 2 0", "gone/inner.bin 0 70", "docs 3 0", "docs/old.txt 0 50"}));
  const NODE* old = Find(u"docs/old.txt");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->id, 21u);
  EXPECT_EQ(old->creationDate, (43 << 9) | (6 << 5) | 1);
  ASSERT_EQ(LocationCount(*old), 1u);
  EXPECT_EQ(old->locations->firstSector, kRecordSector0 + 21 * 2);
  EXPECT_EQ(old->locations->attributeOffset, 0x38 + 0x60 + 0x68);
}

TEST_F(NtfsScanTest, FolderMetAfterItsChildTakesOverThePlaceholder) {
  // The child names its folder with another sequence number than the folder
  // record has now: only the record number counts.
  volume.records[30] = File(60, u"child.txt", 10);
  volume.records[31] = RecordBuilder().Flags(0).FileName(Reference(60, 9), u"sibling.txt").ResidentData({1}).Build();
  volume.records[60] = Folder(61, u"late");
  volume.records[61] = Folder(5, u"outer", 3);
  ASSERT_EQ(Open(), 1);
  Scan();
  EXPECT_EQ(Listing(), (Lines{"outer 3 0", "outer/late 2 0", "outer/late/sibling.txt 0 1", "outer/late/child.txt 0 10"}));
  const NODE* late = Find(u"outer/late");
  EXPECT_EQ(late->id, 60u);
  EXPECT_EQ(late->creationDate, (42 << 9) | (1 << 5) | 2);
}

TEST_F(NtfsScanTest, NamelessAndParentlessItemsGoUnderLost) {
  volume.records[40] = RecordBuilder().Flags(1).ResidentData(Bytes(5, 1)).Build();  // live, but nameless
  volume.records[41] = RecordBuilder().Flags(2).Build();                             // nameless folder
  volume.records[42] = File(41, u"in-nameless.txt", 3);
  volume.records[43] = File(100, u"orphan.txt", 4);  // record 100 is no folder
  ASSERT_EQ(Open(), 1);
  Scan();
  EXPECT_EQ(Listing(), (Lines{"Lost 2 0", "Lost/#100 2 0", "Lost/#100/orphan.txt 0 4", "Lost/_41 2 0",
                              "Lost/_41/in-nameless.txt 0 3", "Lost/_40 0 5"}));
}

TEST_F(NtfsScanTest, FoldersThatNameEachOtherAsParentMakeNoLoop) {
  volume.records[70] = Folder(71, u"a");
  volume.records[71] = Folder(70, u"b");
  volume.records[72] = Folder(72, u"self");
  volume.records[73] = File(70, u"x.txt", 1);
  volume.records[74] = File(72, u"y.txt", 1);
  ASSERT_EQ(Open(), 1);
  Scan();
  // a hangs under the placeholder for b; when b turns up, b would end inside
  // its own child, so it goes under Lost instead.
  EXPECT_EQ(Listing(), (Lines{"Lost 2 0", "Lost/self 2 0", "Lost/self/y.txt 0 1", "Lost/b 2 0", "Lost/b/a 2 0",
                              "Lost/b/a/x.txt 0 1"}));
}

TEST_F(NtfsScanTest, DamagedRecordZeroFallsBackToTheMirror) {
  volume.records[20] = File(5, u"found.txt", 9);
  volume.records[0][0] = 'X';  // no longer FILE
  ASSERT_EQ(Open(), 1);
  Scan();
  EXPECT_NE(Find(u"found.txt"), nullptr);

  ResetEngine();
  volume.mirror[0][4] = 0x28;  // update sequence at an offset no record uses
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(session.volume, nullptr);
}

TEST_F(NtfsScanTest, StreamsListedInAnAttributeList) {
  RecordBuilder extension;
  extension.Flags(0).Base(Reference(50))
      .NonResidentData(0, 9, 40000, OneRun(10, 50))           // id 0
      .NonResidentData(10, 19, 0, OneRun(10, 60))             // id 1: continuation
      .ResidentData(Bytes(33, 's'), u"named");                // id 2
  Bytes list = ListEntry(0x10, 0, 50, 0);
  for (const Bytes& e : {ListEntry(0x30, 0, 50, 2), ListEntry(0x80, 0, 51, 0), ListEntry(0x80, 10, 51, 1),
                         ListEntry(0x80, 0, 51, 2), ListEntry(0x80, 0, 99, 0)}) {
    list.insert(list.end(), e.begin(), e.end());
  }
  volume.records[50] = RecordBuilder().Flags(0).StandardInformation(0, 0).ResidentAttributeList(list)
                           .FileName(Reference(5), u"listed.dat").Build();
  volume.records[51] = extension.Build();
  // A list whose first data entry has length 0 must end the walk, not loop.
  Bytes broken = ListEntry(0x80, 0, 51, 0, 0);
  volume.records[52] = RecordBuilder().Flags(0).ResidentAttributeList(broken).FileName(Reference(5), u"broken.dat").Build();
  // A record whose file name went to its extension record keeps name and folder.
  Bytes moved = ListEntry(0x30, 0, 54, 0);
  Bytes movedData = ListEntry(0x80, 0, 54, 1);
  moved.insert(moved.end(), movedData.begin(), movedData.end());
  volume.records[53] = RecordBuilder().Flags(0).StandardInformation(0, 0).ResidentAttributeList(moved).Build();
  volume.records[54] = RecordBuilder().Flags(0).Base(Reference(53)).FileName(Reference(5), u"moved.txt")
                           .ResidentData(Bytes(12, 'm')).Build();
  ASSERT_EQ(Open(), 1);
  Scan();
  EXPECT_EQ(Listing(), (Lines{"moved.txt 0 12", "listed.dat 0 40000", "listed.dat 0 33"}));
  const NODE* first = Find(u"listed.dat");
  // The continuation piece follows the first one, so the extraction reads the stream whole.
  ASSERT_EQ(LocationCount(*first), 2u);
  EXPECT_EQ(first->locations->firstSector, kRecordSector0 + 51 * 2);
  EXPECT_EQ(first->locations->attributeOffset, extension.AttributeOffsets()[0]);
  EXPECT_EQ(first->locations->next->firstSector, kRecordSector0 + 51 * 2);
  EXPECT_EQ(first->locations->next->attributeOffset, extension.AttributeOffsets()[1]);
  EXPECT_EQ(LocationCount(*first->next), 1u);
  EXPECT_EQ(first->next->locations->attributeOffset, extension.AttributeOffsets()[2]);
}

TEST_F(NtfsScanTest, TableSpreadThroughItsAttributeList) {
  // Record 0 holds the first 10 clusters, record 15 the next 20 at cluster 20.
  Bytes list = ListEntry(0x10, 0, 0, 0);
  for (const Bytes& e : {ListEntry(0x80, 0, 0, 2), ListEntry(0x80, 10, 15, 0)}) list.insert(list.end(), e.begin(), e.end());
  volume.records[0] = RecordBuilder()
                          .StandardInformation(0, 0)
                          .ResidentAttributeList(list)
                          .NonResidentData(0, 9, 30 * 4096, OneRun(10, 4))
                          .Build();
  volume.records[15] = RecordBuilder().Base(Reference(0)).NonResidentData(10, 29, 0, OneRun(20, 20)).Build();
  volume.records[12] = File(5, u"first-run.txt", 5);
  const std::uint32_t far = 40 + 13;  // the 14th record of the second run
  volume.placed[20 * 4096 + 13 * 1024] = File(5, u"second-run.txt", 6);
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(RecordCount(), 120u);
  EXPECT_EQ(LocateRecord(*session.volume, far), std::optional<std::uint64_t>(20 * 8 + 13 * 2));
  EXPECT_EQ(LocateRecord(*session.volume, 120), std::nullopt);
  Scan();
  EXPECT_EQ(Listing(), (Lines{"second-run.txt 0 6", "first-run.txt 0 5"}));
  EXPECT_EQ(Find(u"second-run.txt")->id, far);
}

TEST_F(NtfsScanTest, ReportsProgressPerBatchOf128) {
  ASSERT_EQ(Open(), 1);
  Scan();
  EXPECT_EQ(host.progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 160}, {128, 160}}));
}

// An unreadable record is passed over: the records after it in the same
// read are read one sector at a time, and the scan goes on.
TEST_F(NtfsScanTest, UnreadableRecordIsPassedOverAndTheScanGoesOn) {
  volume.records[20] = File(5, u"early.txt", 5);
  volume.records[128] = File(5, u"lost.txt", 5);
  volume.records[140] = File(5, u"late.txt", 5);
  const std::uint64_t secondBatch = VolumeBuilder::kMftCluster * 4096 + 128 * 1024;
  ASSERT_EQ(Open({{secondBatch, 1024}}), 1);
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(Listing(), (Lines{"late.txt 0 5", "early.txt 0 5"}));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(operation->Unread().UnreadBytes(), 1024u);
}

TEST_F(NtfsScanTest, StoppedScanReturnsAtOnce) {
  volume.records[20] = File(5, u"early.txt", 5);
  ASSERT_EQ(Open(), 1);
  session.runFlag = 0;
  EXPECT_EQ(Scan(), 0);
  EXPECT_TRUE(host.progress.empty());
}

TEST_F(NtfsScanTest, TableRunPastTheSourceEndsWithTheSource) {
  // A damaged run length of 2^32 - 1 clusters must not keep the scan reading for hours.
  volume.records[0] = RecordBuilder()
                          .StandardInformation(0, 0)
                          .NonResidentData(0, 0xFFFFFFFE, 1, OneRun(0xFFFFFFFF, 4))
                          .Build();
  volume.mirror[0] = volume.records[0];
  volume.records[20] = File(5, u"kept.txt", 5);
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(RecordCount(), 0xFFFFFFFFu);
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(Listing(), (Lines{"kept.txt 0 5"}));
  EXPECT_LE(host.progress.size(), 2u);
}

TEST_F(NtfsScanTest, TableRunsRepeatingTheSameClustersEndWithTheSourceSize) {
  Bytes runs{0x11, 40, 4};
  for (int i = 0; i < 199; ++i) runs.insert(runs.end(), {0x11, 40, 0x00});  // the same 40 clusters again
  volume.records[0] = RecordBuilder().StandardInformation(0, 0).NonResidentData(0, 40 * 200 - 1, 1, runs).Build();
  volume.mirror[0] = volume.records[0];
  volume.records[20] = File(5, u"kept.txt", 5);
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(Scan(), 1);
  // 512 sectors of source hold at most 256 records: the first run and part of
  // the second are read (where the table's own record 0 comes back as 160).
  EXPECT_EQ(Listing(), (Lines{"kept.txt 0 5", "kept.txt 0 5", "Lost 2 0", "Lost/_160 0 1"}));
  EXPECT_EQ(host.progress.size(), 3u);
}

}  // namespace
