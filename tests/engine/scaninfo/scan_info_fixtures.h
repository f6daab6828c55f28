#pragma once
// Small trees for the scan-information tests, and their files written out by
// hand, field by field, independently of the writer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/volume/node.h"
#include "engine/volume/volume_info.h"

struct RecordFields {
  std::uint64_t size = 0;
  bool next = false;
  bool child = false;
  bool locations = false;
  std::uint32_t id = 0;
  std::uint32_t parentId = 0;
  std::uint16_t creationDate = 0;
  std::uint16_t accessDate = 0;
  std::uint8_t flags = 0;
  std::uint8_t checked = 0;
  std::uint8_t carvedOrigin = 0;
};

// Little-endian bytes appended one field at a time; set markers take markerValue.
class ExpectedBytes {
 public:
  explicit ExpectedBytes(std::uint32_t markerValue = 1) : marker_(markerValue) {}
  ExpectedBytes& U8(std::uint8_t v);
  ExpectedBytes& U16(std::uint16_t v);
  ExpectedBytes& U32(std::uint32_t v);
  ExpectedBytes& U64(std::uint64_t v);
  ExpectedBytes& Text(const std::u16string& text);  // length, then UTF-16LE
  ExpectedBytes& Header(const std::u16string& sourceName, const VOLUMEINFO& volume);
  ExpectedBytes& Node(const RecordFields& f, const std::u16string& name);
  ExpectedBytes& Location(std::uint64_t firstSector, bool next, std::uint16_t attributeOffset);
  // Remembers the current offset under a name.
  ExpectedBytes& Mark(const std::string& name);

  std::vector<std::uint8_t> bytes;
  std::map<std::string, std::size_t> marks;

 private:
  std::uint32_t Marker(bool set) const { return set ? marker_ : 0; }
  std::uint32_t marker_;
};

// A tree with its source and volume record, installed into the engine state.
struct ScanFixture {
  std::u16string sourceName;
  VOLUMEINFO volume{};
  NODE* root = nullptr;  // owned by the engine once installed
  std::vector<std::uint8_t> expected;  // as files were written before they kept modification times
  std::map<std::string, std::size_t> marks;
  std::vector<std::int64_t> times;     // each node's modification time, in the order of the records
};

// The file as it is written now: expected, then the block of times.
std::vector<std::uint8_t> WithTimes(const ScanFixture& fixture);

NODE* AppendChild(NODE* parent, const std::u16string& name, std::uint8_t flags, std::uint32_t id);
// Puts fixture's source name, volume record and tree into the engine state.
void Install(ScanFixture& fixture);

ScanFixture RootOnlyFixture();
ScanFixture FatFixture();
// marks: "lastNode", "lastName", "lastLocation", "end"
ScanFixture NtfsFixture(std::uint32_t markerValue = 1);
ScanFixture CarvedFixture();

// Files (not folders) below folder.
std::size_t CountFiles(const NODE* folder);

// Every field of every node in pre-order, locations included: equal dumps mean equal trees.
std::string DumpTree(const NODE* root, bool withLocations = true);
