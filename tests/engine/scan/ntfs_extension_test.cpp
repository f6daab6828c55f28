// Deleted files whose attribute lists lost pieces that freed extension records
// still hold, on volumes built in memory record by record: the pieces that
// fit are stitched in stream order, every doubtful one is left out and its
// clusters are counted as missing, and the judgement of the data covers what
// was stitched.
#include "engine/scan/ntfs_extension.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scan/item_copy.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "platform/memory_source.h"
#include "tests/engine/scan/record_builder.h"
#include "tests/support/recording_host.h"

namespace {

constexpr std::uint32_t kTableClusters = 40;  // records 0-159 at clusters 4-43
constexpr std::uint64_t kClusterBytes = VolumeBuilder::kClusterBytes;
constexpr std::uint32_t kBase = 30;
constexpr std::uint16_t kBaseSequence = 5;  // the record's number now it is free: 4 while the file lived
constexpr std::uint64_t kSize = 8 * kClusterBytes - 1000;
constexpr std::uint64_t kSideSize = 4 * kClusterBytes - 10;

// A run list of runs (clusters, lcn) in order, each lcn absolute.
Bytes Runs(std::vector<std::pair<std::uint32_t, std::int64_t>> runs) {
  Bytes bytes;
  std::int64_t previous = 0;
  for (const auto& [clusters, lcn] : runs) {
    Bytes one = OneRun(clusters, lcn - previous);
    bytes.insert(bytes.end(), one.begin(), one.end());
    previous = lcn;
  }
  return bytes;
}

// A freed extension record naming base.
RecordBuilder Extension(std::uint64_t base) { return RecordBuilder().Flags(0).Base(base); }

class NtfsExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    volume.clusters = 128;
    volume.records[0] = VolumeBuilder::TableRecord(kTableClusters);
    volume.mirror[0] = volume.records[0];
    // $Bitmap, resident: every cluster free.
    volume.records[6] = RecordBuilder().ResidentData(Bytes(16, 0)).Build();
    // The deleted file: its list names only what the base record holds; the
    // unnamed stream has clusters 0-1 of 8 there, the named one 0-1 of 4.
    Bytes list = ListEntry(0x10, 0, kBase, 0);
    for (const Bytes& e : {ListEntry(0x30, 0, kBase, 2), ListEntry(0x80, 0, kBase, 3)}) list.insert(list.end(), e.begin(), e.end());
    volume.records[kBase] = RecordBuilder()
                                .Flags(0)
                                .Sequence(kBaseSequence)
                                .StandardInformation(0, 0)
                                .ResidentAttributeList(list)
                                .FileName(Reference(5), u"stitched.bin")
                                .NonResidentData(0, 1, kSize, Runs({{2, 60}}), u"", 8 * kClusterBytes)
                                .Build();
    for (std::uint64_t cluster = 44; cluster < volume.clusters; ++cluster) {
      volume.placed[cluster * kClusterBytes] = Bytes(kClusterBytes, static_cast<std::uint8_t>(cluster));
    }
  }

  void AddNamedStream() {
    Bytes list = ListEntry(0x10, 0, kBase, 0);
    for (const Bytes& e : {ListEntry(0x30, 0, kBase, 2), ListEntry(0x80, 0, kBase, 3), ListEntry(0x80, 0, kBase, 4)}) {
      list.insert(list.end(), e.begin(), e.end());
    }
    volume.records[kBase] = RecordBuilder()
                                .Flags(0)
                                .Sequence(kBaseSequence)
                                .StandardInformation(0, 0)
                                .ResidentAttributeList(list)
                                .FileName(Reference(5), u"stitched.bin")
                                .NonResidentData(0, 1, kSize, Runs({{2, 60}}), u"", 8 * kClusterBytes)
                                .NonResidentData(0, 1, kSideSize, Runs({{2, 90}}), u"side", 4 * kClusterBytes)
                                .Build();
  }

  void Scan() {
    EngineSession::UseDevice(std::make_unique<platform::MemorySource>(volume.Build()));
    ASSERT_TRUE(EngineSession::Recognise());
    ASSERT_EQ(ScanVolume(SCAN_FILE_SYSTEM), 1);
  }

  // The streams found for record, in chain order.
  std::vector<const NODE*> Streams(std::uint32_t record) {
    std::vector<const NODE*> found;
    std::vector<const NODE*> pending{session.itemRoot};
    while (!pending.empty()) {
      const NODE* node = pending.back();
      pending.pop_back();
      for (const NODE* child = node->child; child != nullptr; child = child->next) {
        if (!child->IsFolder() && child->id == record) found.push_back(child);
        pending.push_back(child);
      }
    }
    return found;
  }

  // What a save writes for item: cluster c of the image holds the byte c.
  Bytes Expected(const std::vector<std::int64_t>& clusters, std::uint64_t size) {
    Bytes bytes;
    for (std::int64_t cluster : clusters) bytes.insert(bytes.end(), kClusterBytes, static_cast<std::uint8_t>(cluster));
    bytes.resize(size);
    return bytes;
  }

  VolumeBuilder volume;
  RecordingHost host;
  EngineSession bound{host, EngineSession::RunFlag::Set};
};

TEST_F(NtfsExtensionTest, PiecesThatFitAreStitchedInStreamOrderAndTheGapStaysMissing) {
  AddNamedStream();
  // Given out of stream order, each piece in a record of its own (and the
  // named stream's piece beside an unnamed one).
  volume.records[41] = Extension(Reference(kBase, 4)).NonResidentData(6, 7, 0, Runs({{2, 80}})).Build();
  volume.records[40] = Extension(Reference(kBase, 4))
                           .NonResidentData(2, 3, 0, Runs({{1, 70}, {1, 72}}))
                           .NonResidentData(2, 3, 0, Runs({{2, 100}}), u"side")
                           .Build(7);
  Scan();
  const std::vector<const NODE*> streams = Streams(kBase);
  ASSERT_EQ(streams.size(), 2u);
  const NODE& main = *streams[0];
  const NODE& side = *streams[1];
  ASSERT_EQ(main.size, kSize);
  ASSERT_EQ(LocationCount(main), 3u);
  EXPECT_EQ(main.locations->next->firstSector, (VolumeBuilder::kMftCluster * kClusterBytes + 40 * 1024) / 512);
  EXPECT_EQ(main.locations->next->next->firstSector, (VolumeBuilder::kMftCluster * kClusterBytes + 41 * 1024) / 512);
  MemorySink sink;
  ITEMCOPY copy = CopyItemData(*session.volume, main, sink);
  // Clusters 4-5 are in no record: zeros, and said to be missing.
  EXPECT_EQ(sink.Bytes(), Expected({60, 61, 70, 72, 0, 0, 80, 81}, kSize));
  ASSERT_EQ(copy.unread.Ranges().size(), 1u);
  EXPECT_EQ(copy.unread.Ranges()[0].offset, 4 * kClusterBytes);
  EXPECT_EQ(copy.unread.UnreadBytes(), 2 * kClusterBytes);
  EXPECT_EQ(UnreadBytesOf(*session.volume, main), 2 * kClusterBytes);

  ASSERT_EQ(LocationCount(side), 2u);
  MemorySink sideSink;
  EXPECT_TRUE(CopyItemData(*session.volume, side, sideSink).unread.Clean());
  EXPECT_EQ(sideSink.Bytes(), Expected({90, 91, 100, 101}, kSideSize));
  EXPECT_EQ(UnreadBytesOf(*session.volume, side), 0u);
}

// The judgement reads the stitched pieces' clusters too: one of them taken
// by another file makes the whole file overwritten.
TEST_F(NtfsExtensionTest, TheJudgementCoversStitchedPieces) {
  volume.records[40] = Extension(Reference(kBase, 4)).NonResidentData(2, 7, 0, Runs({{6, 70}})).Build();
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "cluster 75 in use" : "all free");
    Bytes bitmap(16, 0);
    if (taken) bitmap[75 / 8] = 1 << (75 % 8);
    volume.records[6] = RecordBuilder().ResidentData(bitmap).Build();
    Scan();
    const std::vector<const NODE*> streams = Streams(kBase);
    ASSERT_EQ(streams.size(), 1u);
    ASSERT_EQ(LocationCount(*streams[0]), 2u);
    EXPECT_EQ(JudgeDataIntact(*streams[0]), taken ? DATA_OVERWRITTEN : DATA_INTACT);
  }
}

struct Doubtful {
  const char* what;
  std::function<void(VolumeBuilder&)> add;
};

// None of these pieces may be taken: the file keeps its one location and
// reports the six clusters past its first piece as missing.
TEST_F(NtfsExtensionTest, DoubtfulPiecesAreLeftOut) {
  const Bytes sixClusters = Runs({{6, 70}});
  const std::vector<Doubtful> cases = {
      {"another base record", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase + 1, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
       }},
      {"the same base with the sequence number it has now", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, kBaseSequence)).NonResidentData(2, 7, 0, sixClusters).Build();
       }},
      {"the same base with an older sequence number", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, 3)).NonResidentData(2, 7, 0, sixClusters).Build();
       }},
      {"an extension record still in use", [&](VolumeBuilder& v) {
         v.records[40] = RecordBuilder().Flags(1).Base(Reference(kBase, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
       }},
      {"a piece overlapping the base record's", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, 4)).NonResidentData(1, 7, 0, Runs({{7, 70}})).Build();
       }},
      {"a piece past the allocated clusters", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, 4)).NonResidentData(2, 8, 0, Runs({{7, 70}})).Build();
       }},
      {"two pieces for the same clusters", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
         v.records[41] = Extension(Reference(kBase, 4)).NonResidentData(5, 7, 0, Runs({{3, 90}})).Build();
       }},
      {"runs that do not fill the piece's range", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, 4)).NonResidentData(2, 7, 0, Runs({{5, 70}})).Build();
       }},
      {"a piece of another stream", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(kBase, 4)).NonResidentData(2, 7, 0, sixClusters, u"other").Build();
       }},
      {"extension records naming each other, or themselves, as base", [&](VolumeBuilder& v) {
         v.records[40] = Extension(Reference(41, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
         v.records[41] = Extension(Reference(40, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
         v.records[42] = Extension(Reference(42, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
       }},
      {"a table whose runs repeat its clusters, so the same record comes twice", [&](VolumeBuilder& v) {
         v.records[0] = RecordBuilder()
                            .StandardInformation(0, 0)
                            .NonResidentData(0, 2 * kTableClusters - 1, 2 * kTableClusters * kClusterBytes,
                                             Runs({{kTableClusters, 4}, {kTableClusters, 4}}))
                            .Build();
         v.records[40] = Extension(Reference(kBase, 4)).NonResidentData(2, 7, 0, sixClusters).Build();
       }},
  };
  for (const Doubtful& doubtful : cases) {
    SCOPED_TRACE(doubtful.what);
    VolumeBuilder saved = volume;
    doubtful.add(volume);
    Scan();
    const std::vector<const NODE*> streams = Streams(kBase);
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(LocationCount(*streams[0]), 1u);
    EXPECT_EQ(UnreadBytesOf(*session.volume, *streams[0]), kSize - 2 * kClusterBytes);
    volume = saved;
  }
}

// A file in use keeps the pieces its list names: a freed record naming the
// file its record held before (one sequence number back) is not its own.
TEST_F(NtfsExtensionTest, AFileInUseTakesNothingFromFreedRecords) {
  volume.records[kBase][0x16] = 1;  // in use; the flags lie before the first update-sequence slot
  volume.records[40] = Extension(Reference(kBase, kBaseSequence - 1)).NonResidentData(2, 7, 0, Runs({{6, 70}})).Build();
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(volume.Build()));
  ASSERT_TRUE(EngineSession::Recognise());
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  OPERATION operation = SessionOperation();
  SCANJOB job(*session.volume, operation, session.itemRoot);
  StartIndex(job.index, session.itemRoot);
  ASSERT_EQ(ScanNtfs(job), 1);
  AttachOrphans(job.index);
  const std::vector<const NODE*> streams = Streams(kBase);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(LocationCount(*streams[0]), 1u);
}

TEST(SequenceBeforeFreeing, StepsBackOverZero) {
  EXPECT_EQ(SequenceBeforeFreeing(5), 4u);
  EXPECT_EQ(SequenceBeforeFreeing(2), 1u);
  EXPECT_EQ(SequenceBeforeFreeing(1), 0xFFFFu);
  EXPECT_EQ(SequenceBeforeFreeing(0), 0u);
}

}  // namespace
