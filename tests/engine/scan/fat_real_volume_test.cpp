// Whole scans of FAT volumes made by mkfs.vfat and filled and emptied with
// mtools, checked against The Sleuth Kit's fls on the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/scan/fat_test_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// One parameter set. The name becomes the test's suffix, the options go to mkfs.vfat ahead of the
// image path, and imageBytes sizes the sparse file that mkfs.vfat then formats.
struct RealCase {
  const char* name;
  std::vector<std::string> mkfsOptions;
  std::uint64_t imageBytes;
};

// Deleted entries as fls lists them, in our naming: fls writes the first
// character of a deleted 8.3 name as "_" where we write "X".
std::set<std::string> FlsDeleted(const std::filesystem::path& image) {
  // fls is run recursively (-r), with deleted entries only (-d) and full paths (-p). The result is
  // a set, so a path that fls lists twice counts once.
  std::istringstream lines(MustRun({"fls", "-r", "-d", "-p", image.string()}));
  std::set<std::string> paths;
  for (std::string line; std::getline(lines, line);) {
    // fls puts the entry's type and address before the tab and its path after it. Lines without a
    // tab carry no path and are skipped.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string path = line.substr(tab + 1);
    // Anything fls files under its own $OrphanFiles folder is left out of the comparison.
    if (path.rfind("$OrphanFiles", 0) == 0) continue;
    std::string normalised;
    std::istringstream parts(path);
    // Each path component is normalised on its own, so a deleted 8.3 name deep in the tree also
    // gets its "X": "Docs/Sub/_ata.bin" becomes "Docs/Sub/Xata.bin". A component that merely
    // starts with "_" is rewritten the same way.
    for (std::string part; std::getline(parts, part, '/');) {
      if (!part.empty() && part[0] == '_') part[0] = 'X';
      normalised += (normalised.empty() ? "" : "/") + part;
    }
    paths.insert(normalised);
  }
  return paths;
}

// Builds one image per parameter, fills it with mtools, and compares the deleted items from the
// engine's scan against fls on that image.
class FatRealVolumeTest : public ::testing::TestWithParam<RealCase> {
 protected:
  void SetUp() override {
    // Each tool is checked first, so a machine without it skips the test instead of failing it.
    for (const char* tool : {"mkfs.vfat", "mmd", "mcopy", "mdel", "mdeltree", "fls"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools, sleuthkit)";
    }
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // The engine is reset both before and after each case, so no session state from another test
    // reaches this one.
    ResetEngine();
  }
  void TearDown() override { ResetEngine(); }

  // Writes a host file into the temporary folder and returns its path, ready to be a source for
  // mcopy.
  std::string Local(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteWholeFile(dir / name, bytes);
    return (dir / name).string();
  }
  // Puts "-i image" after the tool name, so each mtools command works on the image file; "::" in
  // the arguments names that image's root.
  void Mtools(const std::string& tool, std::vector<std::string> args) {
    args.insert(args.begin(), {tool, "-i", image.string()});
    MustRun(args);
  }

  // Long names in several scripts, lower-case 8.3 names, nested and deleted
  // folders, deleted files beside live ones, an empty file, and a folder whose
  // directory spans several clusters.
  void Populate() {
    const std::string small = Local("small", SeededBytes(300, 1));
    const std::string big = Local("big", SeededBytes(20000, 2));
    const std::string empty = Local("empty", {});
    Mtools("mmd", {"::/Docs", "::/Docs/Sub", "::/Gone", "::/Gone/Inner", "::/Big"});
    Mtools("mcopy", {small, "::/Docs/Résumé très long nom de fichier numéro un.txt"});
    Mtools("mcopy", {big, "::/Docs/Sub/data.bin"});
    Mtools("mcopy", {small, "::/Docs/keep.txt"});
    Mtools("mcopy", {small, "::/Gone/g1.txt"});
    Mtools("mcopy", {big, "::/Gone/Inner/Ελληνικό όνομα αρχείου.dat"});
    Mtools("mcopy", {small, "::/Gone/Inner/g2.txt"});
    Mtools("mcopy", {small, "::/notes.txt"});
    Mtools("mcopy", {empty, "::/empty.txt"});
    Mtools("mcopy", {small, "::/Документ на русском языке.txt"});
    Mtools("mcopy", {small, "::/日本語のファイル名.txt"});
    Mtools("mcopy", {small, "::/שם קובץ בעברית.txt"});
    std::filesystem::create_directory(dir / "many");
    std::vector<std::string> many;
    std::vector<std::string> toDelete;
    // 150 long-named files give Big a directory of several clusters. Every third one (i = 0, 3,
    // ..., 147) is deleted, which is 50 files, and "number 147" is the last of them.
    for (int i = 0; i < 150; ++i) {
      const std::string name = "a fairly long file name number " + std::to_string(i) + ".txt";
      WriteWholeFile(dir / "many" / name, SeededBytes(100, static_cast<std::uint32_t>(i)));
      many.push_back((dir / "many" / name).string());
      if (i % 3 == 0) toDelete.push_back("::/Big/" + name);
    }
    // With several sources and a folder as the last argument, mcopy copies all of them into
    // ::/Big/.
    many.push_back("::/Big/");
    Mtools("mcopy", many);
    Mtools("mdel", toDelete);
    // Seven files are deleted here, and one of them is the empty file that the comparison later
    // drops.
    Mtools("mdel", {"::/Docs/Résumé très long nom de fichier numéro un.txt", "::/Docs/Sub/data.bin", "::/notes.txt",
                    "::/empty.txt", "::/Документ на русском языке.txt", "::/日本語のファイル名.txt",
                    "::/שם קובץ בעברית.txt"});
    // mdeltree deletes Gone with everything in it, which adds five deleted entries: Gone, Inner
    // and three files.
    Mtools("mdeltree", {"::/Gone"});
  }

  TempDir dir;
  std::filesystem::path image = dir / "volume.img";
};

TEST_P(FatRealVolumeTest, DeletedItemsMatchTheSleuthKit) {
  // The sparse image is created first, and mkfs.vfat then formats it with this case's options.
  MakeSparseFile(image, GetParam().imageBytes);
  std::vector<std::string> mkfs{"mkfs.vfat"};
  mkfs.insert(mkfs.end(), GetParam().mkfsOptions.begin(), GetParam().mkfsOptions.end());
  mkfs.push_back(image.string());
  MustRun(mkfs);
  Populate();
  // Opens the image as source 0, and the scan needs runFlag set to 1 before it starts.
  ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string())), 1);
  session.runFlag = 1;
  ASSERT_EQ(ScanVolume(0), 1);

  std::set<std::string> ours;
  // NodesByPath keys each node by its slash-joined path, so the result can be compared with fls
  // paths directly.
  auto tree = NodesByPath(session.itemRoot);
  for (auto& [path, node] : tree) {
    // Live folders may appear as parents of deleted items, but a live file must never be listed.
    EXPECT_FALSE(!node->IsFolder() && node->IsLive()) << "live file listed: " << path;
    if (!node->IsLive()) ours.insert(path);
  }
  // The next line's erase returns how many entries it removed. Expecting 1 also checks that fls
  // did list the empty file under its normalised name.
  std::set<std::string> expected = FlsDeleted(image);
  // An empty file has no first cluster, so nothing of it can be recovered.
  EXPECT_EQ(expected.erase("Xmpty.txt"), 1u);
  std::vector<std::string> missing, extra;
  // Both sets are sorted, so set_difference gives what each side lacks. Both differences must come
  // out empty.
  std::set_difference(expected.begin(), expected.end(), ours.begin(), ours.end(), std::back_inserter(missing));
  std::set_difference(ours.begin(), ours.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>{}) << "listed by fls, not by the scan";
  EXPECT_EQ(extra, std::vector<std::string>{}) << "listed by the scan, not by fls";

  // data.bin's 8.3 name is stored in capitals with the lower-case flags, so its deleted form reads
  // "Xata.bin". Its size stays at 20000.
  ASSERT_TRUE(tree.count("Docs/Sub/Xata.bin"));
  EXPECT_EQ(tree["Docs/Sub/Xata.bin"]->size, 20000u);
  // Docs is still in use and has deleted children, so it keeps both flags. Gone was deleted
  // itself, so it has only NODE_FOLDER.
  EXPECT_EQ(tree["Docs"]->flags, NODE_LIVE | NODE_FOLDER);
  EXPECT_EQ(tree["Gone"]->flags, NODE_FOLDER);
  // A long name survives deletion whole, unlike the first byte of the 8.3 name.
  EXPECT_TRUE(tree.count("Gone/Inner/Ελληνικό όνομα αρχείου.dat"));
  EXPECT_TRUE(tree.count("Big/a fairly long file name number 147.txt"));
  EXPECT_EQ(ours.size(), 50u + 11u);
}

// The lambda names each instance after RealCase::name, for example
// "Tools/FatRealVolumeTest.DeletedItemsMatchTheSleuthKit/Fat12Floppy".
INSTANTIATE_TEST_SUITE_P(
    Tools, FatRealVolumeTest,
    ::testing::Values(RealCase{"Fat16", {"-F", "16"}, 40ULL << 20}, RealCase{"Fat32", {"-F", "32"}, 100ULL << 20},
                      RealCase{"Fat16Sector4096", {"-F", "16", "-S", "4096"}, 300ULL << 20},
                      // Its size in the 16-bit total-sectors field.
                      RealCase{"Fat16Small", {"-F", "16"}, 16ULL << 20},
                      RealCase{"Fat12", {"-F", "12"}, 8ULL << 20},
                      // 224 root entries, one sector per cluster.
                      RealCase{"Fat12Floppy", {"-F", "12"}, 1440ULL * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
