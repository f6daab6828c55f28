// Damaged scan-information files: each is refused, and the tree, source name
// and volume record already loaded stay exactly as they were.
#include <gtest/gtest.h>

#include "engine/session/session_scan_info.h"
#include "engine/scaninfo/scan_info_format.h"
#include "engine/volume/byte_reader.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "tests/engine/scaninfo/scan_info_fixtures.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

class ScanInfoDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current = FatFixture();
    Install(current);
    currentDump = DumpTree(session.itemRoot);
    valid = NtfsFixture();
    FreeTree(valid.root);  // only its bytes are used
    valid.root = nullptr;
  }

  // Loads bytes and expects a refusal that leaves the current state alone.
  void ExpectRefused(const std::vector<std::uint8_t>& bytes, const std::string& why) {
    SCOPED_TRACE(why);
    auto path = (dir / "damaged.qvs").string();
    std::filesystem::remove(path);
    WriteWholeFile(path, bytes);
    NODE* rootBefore = session.itemRoot;
    std::string failure;
    EXPECT_EQ(LoadScanInfo(path, &failure), 0);
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(session.itemRoot, rootBefore);
    EXPECT_EQ(DumpTree(session.itemRoot), currentDump);
    EXPECT_EQ(session.sourceName, current.sourceName);
    EXPECT_EQ(SessionVolumeInfo().fileSystemKind, current.volume.fileSystemKind);
    EXPECT_EQ(SessionVolumeInfo().totalSectors, current.volume.totalSectors);
  }

  std::vector<std::uint8_t> Patched(std::size_t offset, std::vector<std::uint8_t> bytes) const {
    std::vector<std::uint8_t> file = valid.expected;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    return file;
  }

  TempDir dir;
  ScanFixture current;
  std::string currentDump;
  ScanFixture valid;
  RecordingHost host;
  EngineSession bound{host};  // last: released before the members above
};

TEST_F(ScanInfoDamageTest, EveryCutIsRefused) {
  for (std::size_t length = 0; length < valid.expected.size(); ++length) {
    ExpectRefused({valid.expected.begin(), valid.expected.begin() + static_cast<std::ptrdiff_t>(length)},
                  "cut to " + std::to_string(length) + " bytes");
  }
}

TEST_F(ScanInfoDamageTest, DamagedFieldsAreRefused) {
  const std::size_t lastNode = valid.marks.at("lastNode");
  const std::size_t lastName = valid.marks.at("lastName");
  const std::size_t lastLocation = valid.marks.at("lastLocation");
  struct Case {
    const char* why;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"another signature", 0, {'T', 'A', 'F', '+'}},
      {"another marker", 4, {0xAA, 0x55, 0x00, 0x01}},
      {"source name running past the end", 8, {0xFF, 0xFF}},
      {"name running past the end", lastName, {200, 0}},
      {"name longer than any name", lastName, {0x00, 0x01}},
      {"next marker promising another node", lastNode + 8, {1, 0, 0, 0}},
      {"children marker promising a group", lastNode + 12, {0, 0, 0, 0x80}},
      {"location marker promising another entry", lastLocation + 8, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) ExpectRefused(Patched(c.offset, c.bytes), c.why);
  std::vector<std::uint8_t> longer = valid.expected;
  longer.push_back(0);
  ExpectRefused(longer, "a byte after the last group");
  ExpectRefused(ReadWholeFile("/proc/self/cmdline"), "some other file");
}

// The block of modification times after the last group is optional: a file
// that ends before it loads (as files written before it did), one whose block
// is cut, counts other nodes or carries something else is refused.
TEST_F(ScanInfoDamageTest, TheBlockOfTimesIsOptionalButWhole) {
  const std::vector<std::uint8_t> whole = WithTimes(valid);
  for (std::size_t length = valid.expected.size() + 1; length < whole.size(); ++length) {
    ExpectRefused({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)},
                  "times cut to " + std::to_string(length) + " bytes");
  }
  std::vector<std::uint8_t> miscounted = whole;
  miscounted[valid.expected.size() + 4] += 1;
  ExpectRefused(miscounted, "a count of times that is not the count of nodes");
  std::vector<std::uint8_t> other = whole;
  other[valid.expected.size()] = 'X';
  ExpectRefused(other, "another block after the last group");
  std::vector<std::uint8_t> longer = whole;
  longer.push_back(0);
  ExpectRefused(longer, "a byte after the block of times");
}

TEST_F(ScanInfoDamageTest, MissingFileIsRefused) {
  std::string failure;
  EXPECT_EQ(LoadScanInfo((dir / "none.qvs").string(), &failure), 0);
  EXPECT_NE(failure.find("No such file or directory"), std::string::npos) << failure;
  EXPECT_EQ(DumpTree(session.itemRoot), currentDump);
}

// Files written elsewhere hold pointer values in their markers; any non-zero
// value means "set", and this writer puts 1 there instead.
TEST_F(ScanInfoDamageTest, AnyNonZeroMarkerCountsAsSet) {
  for (std::uint32_t marker : {0x00A4F3C0u, 0x12340000u, 0xFFFFFFFFu}) {
    ScanFixture pointers = NtfsFixture(marker);
    FreeTree(pointers.root);
    auto path = (dir / ("pointers" + std::to_string(marker) + ".qvs")).string();
    WriteWholeFile(path, pointers.expected);
    ASSERT_EQ(LoadScanInfo(path), 1);
    auto again = path + ".again";
    ASSERT_EQ(SaveScanInfo(again), 1);
    EXPECT_EQ(ReadWholeFile(again), WithTimes(valid));
  }
}

// A chain of folders, each the only child of the one above.
void InstallChain(std::size_t depth) {
  ScanFixture chain = RootOnlyFixture();
  NODE* folder = chain.root;
  for (std::size_t i = 0; i < depth; ++i) folder = AppendChild(folder, u"d", NODE_FOLDER, static_cast<std::uint32_t>(i + 2));
  Install(chain);
}

TEST_F(ScanInfoDamageTest, TreeDeeperThanAnyRealOneIsRefused) {
  auto deepest = (dir / "deepest.qvs").string();
  InstallChain(SCANINFO_MAX_DEPTH);
  ASSERT_EQ(SaveScanInfo(deepest), 1);
  auto tooDeep = (dir / "too-deep.qvs").string();
  InstallChain(SCANINFO_MAX_DEPTH + 1);
  ASSERT_EQ(SaveScanInfo(tooDeep), 1);

  Install(current = FatFixture());
  std::string failure;
  ExpectRefused(ReadWholeFile(tooDeep), "one level too deep");
  ASSERT_EQ(LoadScanInfo(deepest, &failure), 1) << failure;
  std::size_t depth = 0;
  for (const NODE* n = session.itemRoot->child; n != nullptr; n = n->child) ++depth;
  EXPECT_EQ(depth, SCANINFO_MAX_DEPTH);
}

}  // namespace
