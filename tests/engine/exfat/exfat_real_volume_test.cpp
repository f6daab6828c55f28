// Whole scans of exFAT volumes made by mkfs.exfat and filled and emptied
// through exfat-fuse, checked against The Sleuth Kit (fls for names, paths
// and sizes, icat for bytes) and against the files as they were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/exfat/exfat_data.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/scan/item_copy.h"
#include "engine/scan/item_stream.h"
#include "engine/driver/scan_driver.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/engine/scan/fat_test_volume.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

struct FlsItem {
  std::string inode;
  std::uint64_t size = 0;
  bool folder = false;
};

// Deleted items as `fls -r -d -p -l` lists them, by path.
std::map<std::string, FlsItem> FlsDeleted(const std::filesystem::path& image) {
  std::map<std::string, FlsItem> items;
  std::istringstream lines(MustRun({"timeout", "120", "fls", "-r", "-d", "-p", "-l", image.string()}));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() < 7 || fields[1].rfind("$OrphanFiles", 0) == 0) continue;
    FlsItem item;
    item.folder = fields[0].rfind("d/d", 0) == 0;
    const std::size_t colon = fields[0].rfind(':');
    const std::size_t space = fields[0].rfind(' ', colon);
    item.inode = fields[0].substr(space + 1, colon - space - 1);
    item.size = std::stoull(fields[6]);
    items[fields[1]] = item;
  }
  return items;
}

// The date istat shows on the line that starts with label.
std::string IstatDate(const std::string& istat, const std::string& label) {
  const std::size_t at = istat.find("\n" + label + ":");
  if (at == std::string::npos) return "";
  const std::size_t date = istat.find_first_of("0123456789", at + 1);
  return istat.substr(date, 10);
}

std::string DosDateText(std::uint16_t date) {
  char text[11];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
  return text;
}

std::vector<std::uint8_t> Icat(const std::filesystem::path& image, const std::string& inode,
                               const std::filesystem::path& scratch) {
  const auto out = scratch / "icat.out";
  MustRun({"sh", "-c", "timeout 60 icat '" + image.string() + "' " + inode + " > '" + out.string() + "'"});
  return ReadWholeFile(out);
}

// The item's bytes as the save copies them, and which way they were read.
std::vector<std::uint8_t> Extract(const OpenedExfat& opened, const NODE& node, ExfatDataPath* path = nullptr) {
  if (path != nullptr) *path = PlanExfatData(*opened.reader, ExfatFileDataOf(*opened.reader, node)).path;
  MemorySink sink;
  const ITEMCOPY copy = CopyItemData(*opened.volume, node, sink);
  EXPECT_EQ(copy.bytes, node.size);
  EXPECT_TRUE(copy.unread.Clean());
  return sink.Bytes();
}

struct VolumeCase {
  const char* name;
  std::uint32_t sectorBytes;
  const char* clusterSize;
  std::uint32_t clusterBytes;
  std::uint64_t imageBytes;
};

class ExfatRealVolumeTest : public ::testing::TestWithParam<VolumeCase> {
 protected:
  void SetUp() override {
    if (const std::string missing = ExfatToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
    ExfatMount::Format(image, GetParam().imageBytes, GetParam().sectorBytes, GetParam().clusterSize);
  }

  void Remove(const std::string& path) {
    if (std::filesystem::is_directory(mnt / path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(mnt / path)) {
        deleted.insert(std::filesystem::relative(entry.path(), mnt).string());
      }
    }
    deleted.insert(path);
    std::filesystem::remove_all(mnt / path);
  }
  void Write(const std::string& path, std::vector<std::uint8_t> bytes) {
    WriteWholeFile(mnt / path, bytes);
    written[path] = std::move(bytes);
  }
  void Append(const std::string& path, std::uint32_t seed) {
    const std::vector<std::uint8_t> piece = SeededBytes(GetParam().clusterBytes, seed);
    std::ofstream(mnt / path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(piece.data()),
                                                                      static_cast<std::streamsize>(piece.size()));
    written[path].insert(written[path].end(), piece.begin(), piece.end());
  }

  // Nested folders, names in several scripts, a file of exactly one cluster,
  // an empty file, a folder whose directory spans clusters, a deleted folder
  // tree, and files grown in alternation (fragmented), some deleted.
  void Populate() {
    ExfatMount mount(image, GetParam().sectorBytes, mnt);
    for (const char* folder : {"Docs/Sub", "Gone/Inner", "Big", "GoneBig"}) std::filesystem::create_directories(mnt / folder);
    Write("Docs/Résumé très long nom de fichier numéro un.txt", SeededBytes(300, 1));
    Write("Docs/Sub/data.bin", SeededBytes(20000, 2));
    Write("Docs/keep.txt", SeededBytes(300, 3));
    Write("Gone/g1.txt", SeededBytes(300, 4));
    Write("Gone/Inner/Ελληνικό όνομα αρχείου.dat", SeededBytes(200000, 5));
    Write("Gone/Inner/g2.txt", SeededBytes(10, 6));
    Write("notes.txt", SeededBytes(5000, 7));
    MustRun({"touch", "-d", "2021-03-04 05:06:07", (mnt / "notes.txt").string()});
    Write("empty.txt", {});
    Write("Документ на русском языке.txt", SeededBytes(3000, 8));
    Write("日本語のファイル名.txt", SeededBytes(3000, 9));
    Write("שם קובץ בעברית.txt", SeededBytes(3000, 10));
    Write("one cluster.bin", SeededBytes(GetParam().clusterBytes, 11));
    for (int i = 0; i < 150; ++i) {
      Write("Big/a fairly long file name number " + std::to_string(i) + ".txt", SeededBytes(100, 100 + i));
    }
    for (int i = 0; i < 60; ++i) {
      Write("GoneBig/another long name for a file, number " + std::to_string(i) + ".dat", SeededBytes(700, 300 + i));
    }
    for (int round = 0; round < 6; ++round) {
      for (const char* name : {"frag-a.bin", "frag-b.bin", "frag-c.bin", "frag-d.bin"}) {
        Append(name, static_cast<std::uint32_t>(500 + round * 4 + (name[5] - 'a')));
      }
    }
    for (const char* gone :
         {"Docs/Résumé très long nom de fichier numéro un.txt", "Docs/Sub/data.bin", "notes.txt", "empty.txt",
          "Документ на русском языке.txt", "日本語のファイル名.txt", "שם קובץ בעברית.txt", "one cluster.bin",
          "frag-a.bin", "Gone", "GoneBig"}) {
      Remove(gone);
    }
    for (int i = 0; i < 150; i += 3) Remove("Big/a fairly long file name number " + std::to_string(i) + ".txt");
    mount.Close();
  }

  // Deletes two fragmented files and then puts their FAT chains back, as
  // writers that clear only the in-use bits and the bitmap leave them.
  void DeleteKeepingChains() {
    std::uint64_t fatOffset = 0;
    std::vector<std::uint8_t> fat;
    {
      const OpenedExfat opened = OpenExfatImage(image);
      ASSERT_NE(opened.reader, nullptr);
      const EXFATGEOMETRY& g = opened.reader->Geometry();
      fatOffset = g.ActiveFatOffset();
      fat.resize(std::uint64_t{g.fatLength} << g.bytesPerSectorShift);
      ASSERT_EQ(opened.reader->Read(fatOffset, fat), 0);
    }
    ExfatMount mount(image, GetParam().sectorBytes, mnt);
    Remove("frag-c.bin");
    Remove("frag-d.bin");
    mount.Close();
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(fatOffset));
    file.write(reinterpret_cast<const char*>(fat.data()), static_cast<std::streamsize>(fat.size()));
  }

  TempDir dir;
  std::filesystem::path image = dir / "card.img";
  std::filesystem::path mnt = dir / "mnt";
  std::map<std::string, std::vector<std::uint8_t>> written;
  std::set<std::string> deleted;  // every file and folder deleted, by path
};

TEST_P(ExfatRealVolumeTest, DeletedItemsMatchTheSleuthKitAndTheFilesWritten) {
  Populate();
  DeleteKeepingChains();
  const OpenedExfat opened = OpenExfatImage(image);
  ASSERT_NE(opened.volume, nullptr);
  ASSERT_STREQ(opened.volume->Driver()->Name(), "exFAT");
  // The scan the engine runs: through the file-system table, pruned to deleted items.
  RecordingHost host;
  const std::atomic<int> running{1};
  OPERATION operation(running, host);
  NODE* root = ScanVolumeTree(*opened.volume, operation, SCAN_FILE_SYSTEM, {});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->id, opened.reader->Geometry().rootCluster);
  EXPECT_TRUE(operation.Unread().Clean());
  IntactJudge judge(*opened.volume);

  const std::map<std::string, FlsItem> fls = FlsDeleted(image);
  std::map<std::string, const NODE*> tree = NodesByPath(root);
  std::set<std::string> ours;
  for (const auto& [path, node] : tree) {
    EXPECT_FALSE(!node->IsFolder() && node->IsLive()) << "live file listed: " << path;
    if (!node->IsLive()) ours.insert(path);
  }
  EXPECT_EQ(ours, deleted);
  // fls reads a deleted folder only as far as its length, which writers
  // shrink as entries are deleted: it misses the sets beyond, and cuts the
  // name of the one that crosses that end.
  for (const auto& [path, item] : fls) {
    const auto after = ours.lower_bound(path);
    EXPECT_TRUE(after != ours.end() && after->rfind(path, 0) == 0) << "listed by fls, not by the scan: " << path;
  }

  for (const auto& [path, item] : fls) {
    if (!item.folder && tree.count(path) != 0) {
      EXPECT_EQ(tree[path]->size, item.size) << path;
    }
  }
  const std::string stat = MustRun({"timeout", "60", "istat", image.string(), fls.at("notes.txt").inode});
  EXPECT_EQ(IstatDate(stat, "Accessed"), "2021-03-04");
  EXPECT_EQ(DosDateText(tree.at("notes.txt")->accessDate), "2021-03-04");
  EXPECT_EQ(DosDateText(tree.at("notes.txt")->creationDate), IstatDate(stat, "Created"));
  for (const std::string& path : deleted) {
    if (written.count(path) == 0) continue;
    const NODE& node = *tree[path];
    ExfatDataPath how = ExfatDataPath::Empty;
    const std::vector<std::uint8_t> extracted = Extract(opened, node, &how);
    if (path == "frag-a.bin") {
      // Its chain went with the deletion and its clusters alternate with a
      // live file's and with those of two files deleted after it, which are
      // free again: read as icat reads it, its first cluster and the free
      // ones after it, passing over the live file's.
      EXPECT_EQ(how, ExfatDataPath::FreeClusters);
      EXPECT_EQ(extracted, Icat(image, fls.at(path).inode, dir.path())) << path;
      EXPECT_EQ(judge.Judge(node), DATA_INTACT);
      EXPECT_NE(DescribeItemRead(node).find("FAT chain being gone or taken"), std::string::npos);
      continue;
    }
    EXPECT_EQ(extracted, written.at(path)) << path;
    if (path == "frag-c.bin" || path == "frag-d.bin") {
      EXPECT_EQ(how, ExfatDataPath::Chain);
      EXPECT_NE(DescribeItemRead(node).find("along its FAT chain"), std::string::npos);
    } else if (fls.count(path) != 0) {
      EXPECT_EQ(extracted, Icat(image, fls.at(path).inode, dir.path())) << path;
    }
    EXPECT_EQ(judge.Judge(node), node.size == 0 ? DATA_NOT_JUDGED : DATA_INTACT) << path;
  }
  FreeTree(root);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ExfatRealVolumeTest,
    ::testing::Values(VolumeCase{"Sector512Cluster4K", 512, "4K", 4096, 64ULL << 20},
                      VolumeCase{"Sector512Cluster32K", 512, "32K", 32768, 128ULL << 20},
                      VolumeCase{"Sector4096Cluster16K", 4096, "16K", 16384, 128ULL << 20}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
