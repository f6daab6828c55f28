// Windows executables (PE): the MZ header points at the PE header, whose
// section table gives each section's raw data; the file ends at the furthest
// section data or the certificate table (signed files carry it behind the
// sections), whichever lies further.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kLongestMzHeader = 1 << 16;
constexpr std::uint64_t kSectionEntry = 40;
constexpr std::uint16_t kMostSections = 96;
constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;
constexpr std::uint64_t kCertificateDirectory = 4;

}  // namespace

RecogniserResult RecognisePe(CarvedContent& content) {
  std::uint64_t pe = content.Le32(0x3C).value_or(0);
  if (pe < 0x40 || pe > kLongestMzHeader || !content.Equals(pe, "PE\0\0", 4)) return Rejected();
  std::uint64_t sections = content.Le16(pe + 6).value_or(0);
  std::uint64_t optionalSize = content.Le16(pe + 20).value_or(0);
  std::uint64_t optional = pe + 24;
  std::uint16_t magic = content.Le16(optional).value_or(0);
  if (sections == 0 || sections > kMostSections || (magic != kPe32 && magic != kPe32Plus)) return Rejected();
  std::uint64_t end = optional + optionalSize + sections * kSectionEntry;
  for (std::uint64_t i = 0; i < sections; ++i) {
    std::uint64_t entry = optional + optionalSize + i * kSectionEntry;
    std::uint64_t rawSize = content.Le32(entry + 16).value_or(0);
    std::uint64_t rawOffset = content.Le32(entry + 20).value_or(0);
    if (rawSize != 0) end = std::max(end, rawOffset + rawSize);
  }
  std::uint64_t directories = optional + (magic == kPe32 ? 96 : 112);
  std::uint64_t directoryCount = content.Le32(directories - 4).value_or(0);
  bool hasCertificates = directoryCount > kCertificateDirectory &&
                         directories + 8 * kCertificateDirectory + 8 <= optional + optionalSize;
  if (hasCertificates) {
    std::uint64_t at = directories + 8 * kCertificateDirectory;
    std::uint64_t certificates = content.Le32(at).value_or(0);  // a file offset, not an address
    std::uint64_t length = content.Le32(at + 4).value_or(0);
    if (certificates != 0 && length != 0) end = std::max(end, certificates + length);
  }
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"MZ\x90\0\x03\0"sv, 0, "exe", "Programs"}};
}  // namespace

extern const FormatDescriptor kPeFormat{1020, 1048576, kPatterns, RecognisePe};
