#pragma once
// Pieces of a deleted file's data kept in freed extension records. When a
// file whose attributes spilled into extension records is deleted, its base
// record's attribute list may be cut back to the base record, while the freed
// extension records still hold the later pieces of its data attributes (each
// with its starting cluster, its runs and a reference to the base record).
//
// The table walk notes every freed extension record it reads (12 bytes each,
// from bytes it holds anyway) and every stream of a deleted file that may miss
// pieces. Once the walk is over, each such stream takes from the records that
// name its base record (number and sequence number) the pieces of the same
// data attribute that fall wholly inside its gaps, as further locations in
// stream order. Pieces that overlap what the stream has or each other, reach
// past its allocated clusters or whose runs disagree with their range are left
// out: their clusters stay zeros, and the item's stream says they are missing.
#include <cstdint>
#include <vector>

#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"
#include "engine/volume/operation.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"

// A freed extension record and the base record it names.
struct FREEDEXTENSION {
  std::uint32_t baseRecord = 0;
  std::uint32_t record = 0;
  std::uint16_t baseSequence = 0;
};
// What the index costs per freed extension record.
static_assert(sizeof(FREEDEXTENSION) <= 12);

// A stream of a deleted file, with the base record (its number, and the
// sequence number it had while the file was in use) that freed extension
// records holding the stream's missing pieces would name.
struct STREAMTOSTITCH {
  NODE* stream = nullptr;
  std::uint32_t baseRecord = 0;
  std::uint16_t baseSequence = 0;
};

// What one scan gathers for the stitching; it lives as long as the scan's walk.
class FreedExtensions {
 public:
  // For every record the walk reads that is an extension record (its base
  // reference is not 0), checked or not: notes it when it is no longer in use.
  void NoteExtension(ByteSpan record, std::uint32_t recordNumber);
  // For a deleted base record after its streams were read into first and the
  // nodes after it (through next): notes those streams when the record holds
  // an attribute list (listed) or a data stream whose first piece ends before
  // its allocated clusters.
  void NoteDeletedFile(ByteSpan record, std::uint32_t recordNumber, NODE& first, bool listed,
                       std::uint64_t clusterBytes);
  // After the walk: gives the noted streams the pieces that fill their gaps.
  // Reads records only for streams some noted extension record names; stops
  // when the operation does. What cannot be read goes to unread.
  void Stitch(const Volume& volume, const OPERATION& operation, READREPORT& unread);

  std::size_t ExtensionCount() const { return extensions_.size(); }

 private:
  std::vector<FREEDEXTENSION> extensions_;
  std::vector<STREAMTOSTITCH> streams_;
};

// The sequence number a record had while in use, from the one it has now that
// it is free: freeing a record adds one to it, passing over 0 (and 0 stays 0).
std::uint16_t SequenceBeforeFreeing(std::uint16_t sequence);
