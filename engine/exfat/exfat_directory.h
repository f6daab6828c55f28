#pragma once
// Reading one exFAT directory, cluster by cluster, into entry sets. A set may
// cross from one cluster into the next (clusters need not be neighbours), so
// what a cluster's end cut off is carried into the next cluster fed.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/exfat/exfat_entries.h"
#include "engine/exfat/exfat_upcase.h"
#include "engine/volume/byte_reader.h"

class EXFATDIRECTORYPARSE {
 public:
  // Called for each accepted set with the volume offset of its Stream Extension.
  using SetSink = std::function<void(const EXFATENTRYSET& set, std::uint64_t streamOffset)>;

  EXFATDIRECTORYPARSE(const EXFATUPCASE& upcase, SetSink sink) : upcase_(upcase), sink_(std::move(sink)) {}

  // Parses one cluster that lies at volumeOffset. False once the directory
  // has ended (an end marker); nothing fed after that is parsed.
  bool Feed(ByteSpan cluster, std::uint64_t volumeOffset);
  // Judges a set the last cluster cut off, as the directory has no more clusters.
  void Finish();
  bool Ended() const { return ended_; }
  // Whether a set in cluster (not yet fed) bears a name this directory has
  // shown already: then the cluster is another directory's, whose files
  // were named alike, since names are unique within one directory.
  bool RepeatsName(ByteSpan cluster) const;

 private:
  void Parse(bool lastSpan);
  std::uint64_t EntryOffset(std::size_t index) const;

  const EXFATUPCASE& upcase_;
  SetSink sink_;
  std::vector<std::uint8_t> window_;          // carried entries, then the cluster fed
  std::vector<std::uint64_t> carryOffsets_;   // volume offsets of the carried entries
  std::uint64_t clusterOffset_ = 0;           // volume offset of the fed cluster's first entry
  std::unordered_set<std::u16string> names_;  // names of the sets seen, deleted ones too
  bool ended_ = false;
};

// True when cluster reads as entries a directory holds: it does not open with
// an end marker, and every entry up to the first end marker has a type an
// exFAT writer puts in a directory (in use or not). File data almost never
// passes: one byte in every 32 would have to be one of a dozen values.
bool LooksLikeExfatEntries(ByteSpan cluster);
