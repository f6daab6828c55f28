/*
 * Collects facts about a ZIP archive's members as the archive is walked, then turns them into an
 * extension. Note is called once per local entry, in archive order. Extension is read after the
 * walk, and a mimetype from the table wins over the folder and manifest flags, which are tried in
 * a fixed order.
 */
#include "engine/carving/recognisers/zip_kind.h"

#include <string_view>

#include "engine/carving/recognisers/carved_content.h"

namespace {

constexpr std::uint64_t kLongestName = 1024;
constexpr std::uint64_t kLongestMimeType = 128;

struct MimeExtension {
  std::string_view mimeType;
  std::string_view extension;
};

constexpr MimeExtension kMimeTypes[] = {
    {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
    {"application/vnd.oasis.opendocument.presentation", "odp"},
    {"application/vnd.oasis.opendocument.graphics", "odg"},
    {"application/epub+zip", "epub"},
};

// An empty span from Bytes gives an empty string.
std::string TextAt(CarvedContent& content, std::uint64_t offset, std::uint64_t length) {
  ByteSpan bytes = content.Bytes(offset, static_cast<std::size_t>(length));
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void ZipKind::Note(CarvedContent& content, std::uint64_t nameOffset, std::uint64_t nameLength,
                   std::uint64_t dataOffset, std::uint64_t storedLength) {
  // A name longer than kLongestName is skipped whole, so that entry sets no flag.
  if (nameLength > kLongestName) return;
  std::string name = TextAt(content, nameOffset, nameLength);
  // Only a member of at most 128 stored bytes is read, and a later "mimetype" member replaces an
  // earlier one. A caller that passes 0 for a compressed member gets an empty mimeType_.
  if (name == "mimetype" && storedLength <= kLongestMimeType) mimeType_ = TextAt(content, dataOffset, storedLength);
  word_ = word_ || name.starts_with("word/");
  sheet_ = sheet_ || name.starts_with("xl/");
  slides_ = slides_ || name.starts_with("ppt/");
  manifest_ = manifest_ || name == "META-INF/MANIFEST.MF";
  dex_ = dex_ || name == "classes.dex" || name == "AndroidManifest.xml";
}

std::string ZipKind::Extension() const {
  for (const MimeExtension& known : kMimeTypes) {
    if (mimeType_ == known.mimeType) return std::string(known.extension);
  }
  // Mixed archives are named by this order: one with both word/ and xl/ parts is docx, and one
  // with classes.dex and a manifest is apk.
  if (word_) return "docx";
  if (sheet_) return "xlsx";
  if (slides_) return "pptx";
  if (dex_) return "apk";
  if (manifest_) return "jar";
  return {};
}
