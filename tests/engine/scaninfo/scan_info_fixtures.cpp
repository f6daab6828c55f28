/*
 * Builds small item trees for the scan-information tests, each paired with the bytes the writer is
 * expected to produce, spelled out through ExpectedBytes rather than by calling the writer.
 * ExpectedBytes appends little-endian fields: Header writes a fixed eight-byte signature, the
 * source name and the raw VOLUMEINFO, and Node and Location write one record each, with a link
 * field holding the marker value when that link exists and 0 when it does not. Each fixture builds
 * its tree with AppendChild and AddLocation, then lists the records in the order the writer emits
 * them, with one time per record. Install hands a fixture's tree and volume to the global session.
 * DumpTree and CountFiles walk a tree with explicit stacks so that trees can be compared after
 * loading.
 */
#include "tests/engine/scaninfo/scan_info_fixtures.h"

#include <cstring>
#include <sstream>

#include "engine/filesystems/file_system_table.h"
#include "engine/session/session.h"
#include "engine/volume/volume.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"

// Every wider writer ends up here, low half before high half, so all fields come out
// little-endian: U16(0x5A21) appends 0x21 then 0x5A, and U64 yields eight bytes from the lowest
// up.
ExpectedBytes& ExpectedBytes::U8(std::uint8_t v) {
  bytes.push_back(v);
  return *this;
}
ExpectedBytes& ExpectedBytes::U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
ExpectedBytes& ExpectedBytes::U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
ExpectedBytes& ExpectedBytes::U64(std::uint64_t v) { return U32(v & 0xFFFFFFFF).U32(v >> 32); }

// The count is in UTF-16 code units, not bytes: u"DCIM" gives 04 00 followed by eight bytes of
// characters.
ExpectedBytes& ExpectedBytes::Text(const std::u16string& text) {
  U16(static_cast<std::uint16_t>(text.size()));
  for (char16_t c : text) U16(c);
  return *this;
}

// After the fixed eight-byte signature and the source name, VOLUMEINFO is copied raw from memory,
// so the expected header follows the struct's in-memory layout, padding included, on the machine
// running the tests.
ExpectedBytes& ExpectedBytes::Header(const std::u16string& sourceName, const VOLUMEINFO& volume) {
  for (std::uint8_t b : {0x54, 0x41, 0x46, 0x2D, 0xAA, 0x55, 0x00, 0x00}) U8(b);
  Text(sourceName);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&volume);
  bytes.insert(bytes.end(), raw, raw + sizeof(VOLUMEINFO));
  return *this;
}

// The fixed part is 44 bytes: size (8); the next, child and locations markers, with a zero word
// between child and locations (16); id, parentId and a zero word (12); two dates (4); and flags,
// name length, checked and carvedOrigin (4). The name then follows through Text, so its length
// appears twice: as this byte and as Text's 16-bit count.
ExpectedBytes& ExpectedBytes::Node(const RecordFields& f, const std::u16string& name) {
  U64(f.size).U32(Marker(f.next)).U32(Marker(f.child)).U32(0).U32(Marker(f.locations));
  U32(f.id).U32(f.parentId).U32(0).U16(f.creationDate).U16(f.accessDate);
  U8(f.flags).U8(static_cast<std::uint8_t>(name.size())).U8(f.checked).U8(f.carvedOrigin);
  return Text(name);
}

// 14 bytes: the sector's low 32-bit word, then its high word, then the next marker and the
// attribute offset. For 0x123456789A the words are 0x3456789A and 0x12.
ExpectedBytes& ExpectedBytes::Location(std::uint64_t firstSector, bool next, std::uint16_t attributeOffset) {
  return U32(firstSector & 0xFFFFFFFF).U32(firstSector >> 32).U32(Marker(next)).U16(attributeOffset);
}

// Stores the offset at which the next append will start, so a mark placed just before Node points
// at that record's first byte; reusing a name overwrites it.
ExpectedBytes& ExpectedBytes::Mark(const std::string& name) {
  marks[name] = bytes.size();
  return *this;
}

// Walking a pointer to the link lets one assignment handle both an empty child list and a
// non-empty one. Siblings keep call order, which the fixtures' record order and next markers
// depend on. parentId is copied from the parent's id at call time.
NODE* AppendChild(NODE* parent, const std::u16string& name, std::uint8_t flags, std::uint32_t id) {
  NODE* node = NewNode();
  SetNodeName(*node, name);
  node->flags = flags;
  node->id = id;
  node->parentId = parent->id;
  node->parent = parent;
  NODE** link = &parent->child;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return node;
}

// Frees whatever tree the session held, then gives it fixture.root, which the engine owns from
// then on. The device becomes a default SourceView, and the volume is rebuilt from the fixture's
// VOLUMEINFO with its file system chosen by fileSystemKind.
void Install(ScanFixture& fixture) {
  FreeTree(session.itemRoot);
  session.itemRoot = fixture.root;
  session.sourceName = fixture.sourceName;
  session.device = SourceView();
  session.volume = std::make_shared<Volume>(SourceView(), GeometryFromVolumeInfo(fixture.volume),
                                            FindFileSystem(fixture.volume.fileSystemKind));
}

namespace {

// The root names itself as its own parent by id (parentId == id) but has no parent pointer.
NODE* MakeRoot(std::uint32_t id) {
  NODE* root = NewNode();
  root->name = u".";
  root->flags = NODE_LIVE | NODE_FOLDER;
  root->id = id;
  root->parentId = id;
  return root;
}

// Flags 3 is what the fixtures write for NODE_LIVE | NODE_FOLDER; B has the same pair, while A,
// with NODE_FOLDER alone, writes 2. The child marker is set only when the root will have children.
RecordFields RootFields(std::uint32_t id, bool hasChildren) {
  return RecordFields{.child = hasChildren, .id = id, .parentId = id, .flags = 3};
}

}  // namespace

// There is one record, so times holds a single zero. The volume is FAT16, which FatFixture
// inherits.
ScanFixture RootOnlyFixture() {
  ScanFixture f;
  f.sourceName = u"/srv/images/card.img";
  f.volume.totalSectors = 131072;
  f.volume.fat1Sector = 4;
  f.volume.bytesPerSector = 512;
  f.volume.sectorsPerCluster = 4;
  f.volume.fileSystemKind = FS_FAT16;
  f.root = MakeRoot(1);
  ExpectedBytes e;
  e.Header(f.sourceName, f.volume).Node(RootFields(1, false), u".");
  f.expected = e.bytes;
  f.times = {0};
  return f;
}

// Appends a four-letter tag, the 32-bit count and each time as 64 bits in record order, so the
// root-only fixture grows by 8 + 8 = 16 bytes.
std::vector<std::uint8_t> WithTimes(const ScanFixture& fixture) {
  ExpectedBytes e;
  e.bytes = fixture.expected;
  e.U8('M').U8('T').U8('I').U8('M').U32(static_cast<std::uint32_t>(fixture.times.size()));
  for (std::int64_t time : fixture.times) e.U64(static_cast<std::uint64_t>(time));
  return e.bytes;
}

// Records go root, DCIM, notes.txt, IMG_0001.JPG: the root's children come as a group before
// DCIM's, which is why notes' time is third in times.
ScanFixture FatFixture() {
  ScanFixture f = RootOnlyFixture();
  f.sourceName = u"/dev/sdc1";
  NODE* dcim = AppendChild(f.root, u"DCIM", NODE_FOLDER, 3);
  NODE* notes = AppendChild(f.root, u"notes.txt", 0, 7);
  notes->size = 1234;
  notes->checked = 1;
  notes->creationDate = 0x5A21;
  notes->accessDate = 0x5A2F;
  notes->modified = 132'331'626'081'230'000;  // 2020-05-05 14:30:08.123 UTC
  NODE* photo = AppendChild(dcim, u"IMG_0001.JPG", 0, 9);
  photo->size = 300000;
  AddLocation(photo, 12345, 0);  // not stored: FAT items are found by their first cluster
  ExpectedBytes e;
  e.Header(f.sourceName, f.volume).Node(RootFields(1, true), u".");
  // DCIM has a next marker because notes.txt follows it; notes.txt, as the last sibling, has none.
  e.Node({.next = true, .child = true, .id = 3, .parentId = 1, .flags = 2}, u"DCIM");
  e.Node({.size = 1234, .id = 7, .parentId = 1, .creationDate = 0x5A21, .accessDate = 0x5A2F, .checked = 1}, u"notes.txt");
  e.Node({.size = 300000, .id = 9, .parentId = 3}, u"IMG_0001.JPG");
  f.expected = e.bytes;
  f.times = {0, 0, notes->modified, 0};
  return f;
}

// root -> [A, B, f.txt]; A -> [A1]; A1 -> [deep.doc]; B -> [b.bin]. The groups
// follow in the order root, A, A1, B: a folder's group before its subfolders'.
ScanFixture NtfsFixture(std::uint32_t markerValue) {
  // markerValue fills every set link field. Each node with locations is followed directly by its
  // Location records, which are chained by next markers until the last one.
  ScanFixture f;
  f.sourceName = u"/home/me/ntfs volume.img";
  f.volume.volumeStartSector = 2048;
  f.volume.totalSectors = 409600;
  f.volume.volumeSerialNumber = 0x1122334455667788;
  f.volume.mftCluster = 4;
  f.volume.mftMirrorCluster = 25599;
  f.volume.sectorsPerFileRecord = 2;
  f.volume.sectorsPerIndexRecord = 8;
  f.volume.bytesPerSector = 512;
  f.volume.sectorsPerCluster = 8;
  f.volume.fileSystemKind = FS_NTFS;
  f.root = MakeRoot(5);
  NODE* a = AppendChild(f.root, u"A", NODE_FOLDER, 30);
  NODE* b = AppendChild(f.root, u"B", NODE_FOLDER | NODE_LIVE, 31);
  NODE* file = AppendChild(f.root, u"f.txt", 0, 64);
  file->size = 5000;
  file->checked = 1;
  AddLocation(file, 4096, 0x38);
  AddLocation(file, 0x123456789A, 0x1A0);  // above 2^32: both halves count
  // The name is five UTF-16 units, including one outside Latin-1, so both Text's count and the
  // record's name byte are 5.
  NODE* a1 = AppendChild(a, u"A1 \u00e9\u4e2d", NODE_FOLDER, 40);
  NODE* deep = AppendChild(a1, u"deep.doc", 0, 41);
  deep->size = 1 << 20;
  // Sectors 8192 to 8194 with offsets 0x98 to 0x9A; they reappear below as three chained Location
  // records.
  for (std::uint16_t i = 0; i < 3; ++i) AddLocation(deep, 8192 + i, static_cast<std::uint16_t>(0x98 + i));
  NODE* bin = AppendChild(b, u"b.bin", 0, 50);
  bin->size = 77;
  AddLocation(bin, 6000, 0x40);

  ExpectedBytes e(markerValue);
  e.Header(f.sourceName, f.volume).Node(RootFields(5, true), u".");
  e.Node({.next = true, .child = true, .id = 30, .parentId = 5, .flags = 2}, u"A");
  e.Node({.next = true, .child = true, .id = 31, .parentId = 5, .flags = 3}, u"B");
  e.Node({.size = 5000, .locations = true, .id = 64, .parentId = 5, .checked = 1}, u"f.txt");
  e.Location(4096, true, 0x38).Location(0x123456789A, false, 0x1A0);
  e.Node({.child = true, .id = 40, .parentId = 30, .flags = 2}, u"A1 \u00e9\u4e2d");
  e.Node({.size = 1 << 20, .locations = true, .id = 41, .parentId = 40}, u"deep.doc");
  e.Location(8192, true, 0x98).Location(8193, true, 0x99).Location(8194, false, 0x9A);
  e.Mark("lastNode").Node({.size = 77, .locations = true, .id = 50, .parentId = 31}, u"b.bin");
  e.Mark("lastLocation").Location(6000, false, 0x40).Mark("end");
  // A Node's fixed part is 44 bytes, so lastName points at the 16-bit length that starts b.bin's
  // name.
  e.marks["lastName"] = e.marks["lastNode"] + 44;
  f.expected = e.bytes;
  f.marks = e.marks;
  // Seven records: root, A, B, f.txt, A1, deep.doc and b.bin.
  f.times = std::vector<std::int64_t>(7, 0);
  return f;
}

// There is no file system and the root id is 0. Each carved file's id equals its sector, and it
// keeps one location at that sector.
ScanFixture CarvedFixture() {
  ScanFixture f;
  f.sourceName = u"/dev/sdz";
  f.volume.totalSectors = 2000000;
  f.volume.bytesPerSector = 512;
  f.volume.fileSystemKind = FS_NONE;
  f.root = MakeRoot(0);
  NODE* jpeg = AppendChild(f.root, u"JPEG", NODE_FOLDER, 1);
  for (std::uint32_t sector : {777u, 91000u}) {
    // Names come from the sector's last digit: 777 gives File7.jpg and 91000 gives File0.jpg.
    NODE* found = AppendChild(jpeg, u"File" + std::u16string(1, char16_t(u'0' + sector % 10)) + u".jpg", 0, sector);
    found->size = 4096;
    found->carvedOrigin = ORIGIN_CARVED_RAW;
    AddLocation(found, sector, 0);
  }
  ExpectedBytes e;
  e.Header(f.sourceName, f.volume).Node(RootFields(0, true), u".");
  e.Node({.child = true, .id = 1, .parentId = 0, .flags = 2}, u"JPEG");
  // ORIGIN_CARVED_RAW is written here as 1, and only the first of the two files has a next marker.
  e.Node({.size = 4096, .next = true, .locations = true, .id = 777, .parentId = 1, .carvedOrigin = 1}, u"File7.jpg");
  e.Location(777, false, 0);
  e.Node({.size = 4096, .locations = true, .id = 91000, .parentId = 1, .carvedOrigin = 1}, u"File0.jpg");
  e.Location(91000, false, 0);
  f.expected = e.bytes;
  // Four records: root, JPEG and the two files.
  f.times = std::vector<std::int64_t>(4, 0);
  return f;
}

// Pre-order walk on an explicit stack: children are pushed in reverse so that the first child is
// popped first, and each node prints its depth and every field on one line. The unary + prints
// single-byte fields as numbers rather than characters. Passing withLocations false leaves out the
// location list, as the format test does for FAT.
std::string DumpTree(const NODE* root, bool withLocations) {
  std::ostringstream out;
  std::vector<std::pair<const NODE*, int>> pending{{root, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    out << depth << ' ' << Utf16ToUtf8(node->name) << ' ' << node->size << ' ' << node->id
        << ' ' << node->parentId << ' ' << node->creationDate << ' ' << node->accessDate << ' ' << +node->flags
        << ' ' << +node->checked << ' ' << +node->carvedOrigin << ' ' << (node->parent ? node->parent->id : -1)
        << ' ' << node->modified;
    for (const LOCATION* l = withLocations ? node->locations : nullptr; l != nullptr; l = l->next) out << " @" << l->firstSector << '+' << l->attributeOffset;
    out << '\n';
    std::vector<const NODE*> children;
    for (const NODE* c = node->child; c != nullptr; c = c->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({*it, depth + 1});
  }
  return out.str();
}

// Counts non-folder nodes at any depth below folder, not counting folder itself. The traversal
// order does not affect the count, and a folder with no children gives 0.
std::size_t CountFiles(const NODE* folder) {
  std::size_t files = 0;
  std::vector<const NODE*> pending{folder};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (const NODE* c = node->child; c != nullptr; c = c->next) {
      if (!c->IsFolder()) ++files;
      pending.push_back(c);
    }
  }
  return files;
}
