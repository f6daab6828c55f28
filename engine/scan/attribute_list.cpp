/*
 * Reads an attribute list and keeps its file-name and data entries. A resident list is walked in
 * place. A non-resident list has its run list decoded, and each run's clusters are read in order
 * into one stream capped near 1 MiB. That stream is cut to the list's real size before
 * ReadListEntries walks it.
 */
#include "engine/scan/attribute_list.h"

#include <algorithm>

#include "engine/scan/run_list.h"

namespace {

// An attribute list never exceeds 256 KiB on a real volume; a damaged run list
// must not make the scan read gigabytes for one record.
constexpr std::uint64_t kMaxListBytes = 1u << 20;

void ReadRun(const Volume& volume, const RUN& run, std::vector<std::uint8_t>& stream,
             std::vector<std::uint8_t>& cluster, READREPORT& unread) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  // The cap is checked before each cluster, so the stream can pass it by less than one cluster.
  for (std::uint32_t i = 0; i < run.clusterCount && stream.size() < kMaxListBytes; ++i) {
    // An LCN of 0 marks a sparse run, and its clusters read as zeros.
    if (run.lcn == 0) {
      std::fill(cluster.begin(), cluster.end(), std::uint8_t{0});  // sparse: nothing stored
    } else {
      const std::uint64_t sector =
          v.volumeStartSector + (static_cast<std::uint64_t>(run.lcn) + i) * v.sectorsPerCluster;
      // Each cluster is one read, and whatever ReadSectors reports as unread is added to the
      // caller's report.
      unread.Append(volume.ReadSectors(cluster, sector));
    }
    stream.insert(stream.end(), cluster.begin(), cluster.end());
  }
}

std::vector<std::uint8_t> ReadNonResidentList(const Volume& volume, const ATTRIBUTEVIEW& list, READREPORT& unread) {
  std::vector<std::uint8_t> stream;
  std::optional<std::size_t> runs = RunListOffset(list);
  const auto clusterBytes = static_cast<std::size_t>(volume.Geometry().ClusterBytes());
  // With no run list inside the attribute, or a zero cluster size, the stream is empty and yields
  // no entries.
  if (!runs || clusterBytes == 0) return stream;
  RUN* head = nullptr;
  DecodeRunList(list.bytes, *runs, &head);
  std::vector<std::uint8_t> cluster(clusterBytes);
  for (RUN* run = head; run != nullptr && stream.size() < kMaxListBytes; run = run->next) {
    ReadRun(volume, *run, stream, cluster, unread);
  }
  FreeRunList(&head);
  // The stream is cut to the declared real size, so slack after the list's end in its last cluster
  // is not walked as entries.
  stream.resize(std::min<std::uint64_t>(stream.size(), RealSize(list)));
  return stream;
}

}  // namespace

std::vector<LISTENTRY> ReadListEntries(ByteSpan listBytes) {
  std::vector<LISTENTRY> entries;
  std::size_t offset = 0;
  // The loop goes on only while a whole entry header is left.
  while (Fits(listBytes, offset, sizeof(ATTRIBUTELISTENTRY))) {
    ByteSpan rest = listBytes.subspan(offset);
    const std::uint32_t type = Le32(rest, offsetof(ATTRIBUTELISTENTRY, type));
    const std::uint16_t length = Le16(rest, offsetof(ATTRIBUTELISTENTRY, entryLength));
    if (!IsKnownAttributeType(type) || type > ATTR_DATA) break;
    if (length < sizeof(ATTRIBUTELISTENTRY) || length > rest.size()) break;
    if (type == ATTR_DATA || type == ATTR_FILE_NAME) {
      entries.push_back({type, Le64(rest, offsetof(ATTRIBUTELISTENTRY, startingVcn)),
                         static_cast<std::uint32_t>(Le64(rest, offsetof(ATTRIBUTELISTENTRY, recordReference))),
                         Le16(rest, offsetof(ATTRIBUTELISTENTRY, attributeId))});
    }
    // The length was checked to be at least a header's size, so each step moves forward and the
    // loop ends.
    offset += length;
  }
  return entries;
}

std::vector<LISTENTRY> ReadListedEntries(const Volume& volume, const ATTRIBUTEVIEW& list, READREPORT& unread) {
  if (!IsNonResident(list)) {
    std::optional<ByteSpan> value = ResidentValue(list);
    return value ? ReadListEntries(*value) : std::vector<LISTENTRY>{};
  }
  std::vector<std::uint8_t> stream = ReadNonResidentList(volume, list, unread);
  return ReadListEntries(stream);
}
